// The crtcard binary's own edges, as a Linux user meets them: the short options, the listing of
// what it can draw, standard output as a target, messages that quote what was typed, and the
// reasons given when graphics cannot start.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/png_reader.h"
#include "select/tables.h"
#include "support/pty_run.h"

namespace {

namespace fs = std::filesystem;

class Scratch {
  public:
    Scratch()
        : dir_(fs::temp_directory_path() / ("crtcard-command-line-" + std::to_string(::getpid()))) {
        fs::create_directories(dir_);
    }
    ~Scratch() { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

  private:
    fs::path dir_;
};

pty_run::Options crtcard(std::vector<std::string> args) {
    pty_run::Options options;
    options.program = CRTCARD_BINARY;
    options.args = std::move(args);
    options.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    options.standard_error = pty_run::Output::pipe;
    options.timeout_ms = 20000;
    return options;
}

std::vector<std::vector<std::string>> tab_separated(const std::string& text) {
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::istringstream fields_in(line);
        for (std::string field; std::getline(fields_in, field, '\t');)
            fields.push_back(field);
        lines.push_back(fields);
    }
    return lines;
}

// ---- the listing ----

TEST(Listing, HasTheHeaderAndEveryModeInTheModeTablesOrder) {
    const pty_run::Result result = pty_run::run(crtcard({"--list"}));
    ASSERT_TRUE(result.exited_with(0)) << result.summary();
    EXPECT_EQ(result.terminal, "");
    EXPECT_EQ(result.standard_error, "");
    ASSERT_EQ(result.standard_output.substr(0, result.standard_output.find('\n') + 1),
              "adapter\tmode\tnumber\twidth\theight\tcolours\txasp\tyasp\n");
    const auto lines = tab_separated(result.standard_output);
    ASSERT_EQ(lines.size(), 1u + modecount);
    for (int row = 0; row < modecount; ++row) {
        const auto& fields = lines[1 + row];
        ASSERT_EQ(fields.size(), 8u) << row;
        EXPECT_EQ(fields[1], modetable[row].name);
        EXPECT_EQ(fields[2], std::to_string(modetable[row].mode));
        EXPECT_EQ(fields[7], "10000");
    }
    // A few rows in full, as a reader of the table would check them.
    EXPECT_NE(result.standard_output.find("\nCGA\tCGAC1\t1\t320\t200\t4\t8333\t10000\n"),
              std::string::npos);
    EXPECT_NE(result.standard_output.find("\nHGC\tHGCHI\t0\t720\t348\t2\t6444\t10000\n"),
              std::string::npos);
    EXPECT_NE(result.standard_output.find("\nVGA\tVGAHI\t2\t640\t480\t16\t10000\t10000\n"),
              std::string::npos);
    EXPECT_NE(
        result.standard_output.find("\nIBM8514\tIBM8514HI\t1\t1024\t768\t256\t10000\t10000\n"),
        std::string::npos);
}

// Each listed line names a pair that the program draws, at the listed size, colours and aspect.
TEST(Listing, EveryLineIsWhatTheProgramDraws) {
    const pty_run::Result listed = pty_run::run(crtcard({"--list"}));
    ASSERT_TRUE(listed.exited_with(0)) << listed.summary();
    auto lines = tab_separated(listed.standard_output);
    lines.erase(lines.begin());
    Scratch scratch;
    for (const auto& fields : lines) {
        ASSERT_EQ(fields.size(), 8u);
        const std::string png = scratch.path(fields[1] + ".png");
        pty_run::Options options = crtcard({"--png", png, "--keys", "x", fields[0], fields[1]});
        const pty_run::Result result = pty_run::run(options);
        ASSERT_TRUE(result.exited_with(0)) << fields[1] << result.summary();
        const auto picture = host::png::decode_file(png);
        ASSERT_TRUE(picture) << fields[1];
        EXPECT_EQ(std::to_string(picture->width), fields[3]) << fields[1];
        EXPECT_EQ(std::to_string(picture->height), fields[4]) << fields[1];
        EXPECT_EQ(std::to_string(picture->palette.size()), fields[5]) << fields[1];
        // pHYs holds yasp pixels per unit across and xasp down.
        EXPECT_EQ(std::to_string(picture->y_pixels_per_unit), fields[6]) << fields[1];
        EXPECT_EQ(std::to_string(picture->x_pixels_per_unit), fields[7]) << fields[1];
        EXPECT_EQ(picture->text("Mode").value_or(""), fields[1] + " (" + fields[2] + ")");
    }
}

} // namespace
