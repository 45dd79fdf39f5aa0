/*
 * Gives tests temporary folders of their own and writes files for them. A Scratch creates its
 * folder when constructed and deletes it with its contents when destroyed. test_scratch() keeps
 * one Scratch per running test, made at the first call and destroyed by a gtest listener at the
 * test's end, so its reference must not outlive the test.
 */
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <fstream>
#include <memory>
#include <mutex>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

namespace test_support {

namespace {

std::atomic<int> scratch_count{0};

} // namespace

Scratch::Scratch() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test != nullptr ? std::string(test->test_suite_name()) + "-" + test->name()
                                       : std::string("no-test");
    // Parameterized tests have '/' in their names, which would nest folders: "Modes/Card" and
    // "Png/0" give "Modes-Card-Png-0".
    for (char& c : name)
        c = std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '-';
    dir_ = fs::temp_directory_path() / ("crtcard-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(++scratch_count) + "-" + name);
    // Process ids are reused, so an earlier run may have left a folder of this name.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::permissions(dir_, fs::perms::all);
}

Scratch::~Scratch() {
    std::error_code ignored;
    fs::permissions(dir_, fs::perms::all, ignored);
    // Each folder's permissions are restored before the iterator descends into it, so folders a
    // test locked can be listed and emptied.
    for (const auto& entry : fs::recursive_directory_iterator(dir_, ignored))
        fs::permissions(entry.path(), fs::perms::all, ignored);
    fs::remove_all(dir_, ignored);
}

std::string Scratch::path(const std::string& name) const {
    return (dir_ / name).string();
}

std::set<std::string> Scratch::entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
        names.insert(entry.path().filename().string());
    return names;
}

namespace {

std::mutex test_scratch_mutex;
std::unique_ptr<Scratch> current_test_scratch;

// Removes the running test's folder as the test ends.
class EndOfTest : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override {
        const std::lock_guard<std::mutex> lock(test_scratch_mutex);
        current_test_scratch.reset();
    }
};

} // namespace

const Scratch& test_scratch() {
    // The static's initializer runs once, so the listener is added once; gtest then owns it.
    static const bool listening = [] {
        testing::UnitTest::GetInstance()->listeners().Append(new EndOfTest);
        return true;
    }();
    (void)listening;
    const std::lock_guard<std::mutex> lock(test_scratch_mutex);
    if (!current_test_scratch)
        current_test_scratch = std::make_unique<Scratch>();
    return *current_test_scratch;
}

bool write_file(const std::string& path, std::span<const uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // After a failed open the write does nothing and this is false.
    return static_cast<bool>(out);
}

} // namespace test_support
