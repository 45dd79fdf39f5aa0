/*
 * Gives the running test an empty folder under the system's temporary directory, builds paths in
 * it, lists it, and deletes it when the object goes.
 */
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <cctype>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

namespace test_support {

Scratch::Scratch() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test != nullptr ? std::string(test->test_suite_name()) + "-" + test->name()
                                       : std::string("no-test");
    for (char& c : name)
        c = std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '-';
    dir_ = fs::temp_directory_path() / ("crtcard-" + std::to_string(::getpid()) + "-" + name);
    // Process numbers come round again, so an earlier run may have left a folder of this name.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::permissions(dir_, fs::perms::all);
}

Scratch::~Scratch() {
    std::error_code ignored;
    fs::permissions(dir_, fs::perms::all, ignored);
    // Each folder is opened up before the iterator steps into it; one that a test had locked could
    // otherwise keep its contents from being removed.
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

} // namespace test_support
