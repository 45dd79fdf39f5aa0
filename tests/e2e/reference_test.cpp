// Every mode's whole card, and VGA's default mode at three modern sizes, drawn by the binary
// at a fixed time of day, against its reference picture under tests/reference/. Pixels are
// compared, not file bytes. A missing reference is written and the test fails; on a mismatch
// the actual picture and a diff (white where the pixels differ) are written beside the
// reference for a look.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/png_writer.h"
#include "platform/raster/devices.h"
#include "platform/raster/palettes.h"
#include "support/case_names.h"
#include "support/crtcard_run.h"
#include "support/process.h"
#include "support/scratch.h"
#include "tools/png_reader.h"

namespace {

using test_support::PrintTo;

namespace fs = std::filesystem;

const fs::path reference_dir = fs::path(CRTCARD_TEST_DATA) / "reference";

// A picture: its file name without .png, and the words that draw it.
struct Picture {
    std::string name;
    std::vector<std::string> words;
};

void PrintTo(const Picture& picture, std::ostream* out) {
    *out << picture.name;
}

std::vector<Picture> every_picture() {
    std::vector<Picture> pictures;
    for (const raster::DeviceMode& mode : raster::all_modes())
        pictures.push_back({mode.mode_name, {mode.driver_name, mode.mode_name}});
    for (const char* size : {"1920x1080", "2560x1440", "3840x2160"})
        pictures.push_back({std::string("VGA") + size, {"--size", size}});
    return pictures;
}

std::string picture_label(const testing::TestParamInfo<Picture>& info) {
    return info.param.name;
}

class ReferencePicture : public testing::TestWithParam<Picture> {};

raster::Surface diff_of(const png_reader::DecodedPng& a, const png_reader::DecodedPng& b) {
    raster::Surface diff;
    diff.resize(a.width, a.height);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            diff.row(y)[x] = a.at(x, y) != b.at(x, y) ? 1 : 0;
    return diff;
}

TEST_P(ReferencePicture, MatchesPixelForPixel) {
    const Picture& picture = GetParam();
    const test_support::Scratch scratch;
    const fs::path actual = scratch.path(picture.name + ".png");
    std::vector<std::string> args = {"--png", actual.string(), "--clock", "12:00:00"};
    args.insert(args.end(), picture.words.begin(), picture.words.end());
    const process::Result result = process::run(test_support::crtcard_command(args));
    ASSERT_TRUE(result.exited_with(0)) << result.summary();

    const fs::path reference = reference_dir / (picture.name + ".png");
    if (!fs::exists(reference)) {
        fs::create_directories(reference_dir);
        fs::copy_file(actual, reference);
        FAIL() << "no reference picture yet: wrote " << reference << "; look at it, then commit it";
    }
    const auto got = png_reader::decode_file(actual.string());
    const auto want = png_reader::decode_file(reference.string());
    ASSERT_TRUE(got && want);
    ASSERT_EQ(got->width, want->width);
    ASSERT_EQ(got->height, want->height);
    EXPECT_EQ(got->palette, want->palette);
    int differing = 0;
    for (size_t i = 0; i < got->pixels.size(); ++i)
        differing += got->pixels[i] != want->pixels[i];
    if (differing != 0) {
        const fs::path kept = reference_dir / (picture.name + ".actual.png");
        const fs::path diff = reference_dir / (picture.name + ".diff.png");
        fs::copy_file(actual, kept, fs::copy_options::overwrite_existing);
        const std::vector<uint8_t> bytes =
            files::png::encode(diff_of(*got, *want), raster::palettes::black_and_white(), {});
        FILE* f = std::fopen(diff.c_str(), "wb");
        if (f != nullptr) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        ADD_FAILURE() << differing << " pixels differ; see " << kept << " and " << diff;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMode, ReferencePicture, testing::ValuesIn(every_picture()),
                         picture_label);

} // namespace
