// Starting SDL's video, which connects to the window system, with two things SDL leaves out:
// a display that accepts the connection but never answers is given up after a time limit
// instead of waiting for ever, and when the start fails the window system's own words are
// kept for the failure's message (Xlib and libxcb write them to standard error, where they
// would land before the program's own message).
#pragma once

#include <chrono>
#include <string>

namespace sdl::video_start {

// How long the display has to answer.
constexpr std::chrono::milliseconds answer_limit{4000};

// SDL_InitSubSystem(SDL_INIT_VIDEO). On failure returns false and sets failure to why, in
// one line: what the window system wrote while starting (its lines joined with "; "), else
// SDL's error, or that the display did not answer within the limit. On success failure holds
// what the window system wrote, usually nothing: SDL may have gone on to a driver that shows
// nothing after the real display refused it, and then that is the reason.
bool start(std::string& failure);

} // namespace sdl::video_start
