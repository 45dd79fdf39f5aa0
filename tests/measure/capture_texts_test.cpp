// The text chunks a capture's PNG carries: crtcard's own pictures name their card, and the
// measurement reads those names; other chunks and other files carry none that it keeps.
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

#include <gtest/gtest.h>

#include "platform/measure/capture.h"
#include "support/capture_fixtures.h"
#include "support/process.h"

namespace {

std::string text_of(const measure::Capture& capture, const std::string& keyword) {
    for (const measure::CaptureText& text : capture.texts)
        if (text.keyword == keyword)
            return text.text;
    return "(none)";
}

TEST(CaptureTexts, TheCardsOwnPictureNamesItsMode) {
    std::string reason;
    const std::optional<measure::Capture> capture =
        measure::read_capture(test_support::card_picture("EGA EGAHI"), reason);
    ASSERT_TRUE(capture) << reason;
    EXPECT_EQ(text_of(*capture, "Driver"), "EGA (3)");
    EXPECT_EQ(text_of(*capture, "Mode"), "EGAHI (1)");
    EXPECT_EQ(text_of(*capture, "Size"), "640x350");
    EXPECT_EQ(text_of(*capture, "Software").rfind("crtcard ", 0), 0u);
    EXPECT_EQ(text_of(*capture, "Title"), "(none)"); // not one the measurement reads
}

// The card's PNG with text chunks put in after its header, before its pixels.
std::vector<uint8_t> with_texts(const std::string& path,
                                const std::vector<std::pair<std::string, std::string>>& texts) {
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
    std::vector<uint8_t> chunks;
    for (const auto& [keyword, text] : texts) {
        std::vector<uint8_t> body = {'t', 'E', 'X', 't'};
        body.insert(body.end(), keyword.begin(), keyword.end());
        body.push_back(0);
        body.insert(body.end(), text.begin(), text.end());
        const uint32_t length = static_cast<uint32_t>(body.size() - 4);
        const uint32_t crc = static_cast<uint32_t>(crc32(0, body.data(), body.size()));
        for (int shift = 24; shift >= 0; shift -= 8)
            chunks.push_back(static_cast<uint8_t>(length >> shift));
        chunks.insert(chunks.end(), body.begin(), body.end());
        for (int shift = 24; shift >= 0; shift -= 8)
            chunks.push_back(static_cast<uint8_t>(crc >> shift));
    }
    constexpr size_t after_header = 8 + 25; // the signature, then IHDR
    bytes.insert(bytes.begin() + after_header, chunks.begin(), chunks.end());
    return bytes;
}

TEST(CaptureTexts, OnlyTheKnownKeywordsAreKeptAndLongTextsAreCut) {
    const std::vector<uint8_t> bytes =
        with_texts(test_support::card_picture("VGA VGAHI"),
                   {{"Comment", "hello"}, {"Mode", std::string(200, 'M')}});
    std::string reason;
    const std::optional<measure::Capture> capture = measure::decode_capture(bytes, reason);
    ASSERT_TRUE(capture) << reason;
    EXPECT_EQ(text_of(*capture, "Comment"), "(none)");
    EXPECT_EQ(text_of(*capture, "Driver"), "VGA (9)");
    // The first of two texts of one keyword is the one read.
    EXPECT_EQ(text_of(*capture, "Mode"), std::string(measure::longest_capture_text, 'M'));
}

// ImageMagick writes the texts it copies after the pixels, where the reading stops.
TEST(CaptureTexts, TextsAfterThePixelsAreNotRead) {
    const std::string card = test_support::card_picture("VGA VGAHI");
    const std::string out = card + ".copy.png";
    const process::Result result =
        process::run(process::command("convert", {card, "-resize", "200%", out}));
    ASSERT_TRUE(result.exited_with(0)) << result.summary();
    std::string reason;
    const std::optional<measure::Capture> capture = measure::read_capture(out, reason);
    ASSERT_TRUE(capture) << reason;
    EXPECT_TRUE(capture->texts.empty());
}

TEST(CaptureTexts, AJpegCarriesNone) {
    const std::string card = test_support::card_picture("VGA VGAHI");
    const std::string out = card + ".jpg";
    const process::Result result = process::run(process::command("convert", {card, out}));
    ASSERT_TRUE(result.exited_with(0)) << result.summary();
    std::string reason;
    const std::optional<measure::Capture> capture = measure::read_capture(out, reason);
    ASSERT_TRUE(capture) << reason;
    EXPECT_TRUE(capture->texts.empty());
}

} // namespace
