// The page's speaker: pieces that meet frame for frame, the same wave as the window's, a
// short tail after a tone and then nothing.
#include "platform/web/page_speaker.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

constexpr int rate = 48000;

TEST(PageSpeaker, PiecesForTimesThatMeetHaveFramesThatMeet) {
    web::PageSpeaker speaker(rate);
    speaker.set_frequency(440);
    const web::SoundPiece first = speaker.render(0, 69);
    const web::SoundPiece second = speaker.render(69, 138);
    const web::SoundPiece third = speaker.render(138, 143);
    EXPECT_EQ(first.first_frame, 0);
    EXPECT_EQ(second.first_frame, first.first_frame + static_cast<int64_t>(first.samples.size()));
    EXPECT_EQ(third.first_frame, second.first_frame + static_cast<int64_t>(second.samples.size()));
    EXPECT_EQ(first.samples.size() + second.samples.size() + third.samples.size(),
              size_t{143} * rate / 1000);
}

TEST(PageSpeaker, PlaysTheSquareWaveWithoutARestBetweenNotes) {
    web::PageSpeaker speaker(rate);
    speaker.set_frequency(330);
    web::SoundPiece piece = speaker.render(0, 100);
    speaker.set_frequency(392);
    const web::SoundPiece next = speaker.render(100, 200);
    piece.samples.insert(piece.samples.end(), next.samples.begin(), next.samples.end());
    // Every sample is near full level: the wave flips sign, it never rests.
    for (size_t i = 0; i < piece.samples.size(); ++i)
        ASSERT_GT(std::abs(piece.samples[i]), 4000) << i;
    // 330 Hz: a half-period of 72 or 73 samples at 48000 Hz.
    size_t first_change = 1;
    while (first_change < piece.samples.size() &&
           (piece.samples[first_change] > 0) == (piece.samples[0] > 0))
        ++first_change;
    EXPECT_NEAR(static_cast<double>(first_change), 72.7, 1.0);
}

TEST(PageSpeaker, AfterAToneATailThenNothing) {
    web::PageSpeaker speaker(rate);
    speaker.set_frequency(440);
    speaker.render(0, 100);
    speaker.set_frequency(0);
    EXPECT_TRUE(speaker.sounding());
    const web::SoundPiece tail = speaker.render(100, 1100);
    EXPECT_EQ(tail.samples.size(), size_t{web::PageSpeaker::tail_ms * rate / 1000});
    EXPECT_FALSE(speaker.sounding());
    EXPECT_TRUE(speaker.render(1100, 1200).samples.empty());
    EXPECT_TRUE(speaker.asked_for_tone());
}

TEST(PageSpeaker, WithoutSoundNothingIsRenderedNorAsked) {
    web::PageSpeaker speaker(0);
    speaker.set_frequency(440);
    EXPECT_FALSE(speaker.sounding());
    EXPECT_TRUE(speaker.render(0, 100).samples.empty());
    EXPECT_FALSE(speaker.asked_for_tone());
}

} // namespace
