// The floor for the window's start-up: the least an SDL2 program does to put a picture on
// screen. It opens a window of the given size with the renderer the window module would
// choose on the same display (SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION pass it in),
// presents one black frame and logs the time of day it did so as the window module does
// (CRTCARD_FRAME_LOG), then waits to be ended. bench/window_latency.sh runs it beside crtcard.
//
// Usage: sdl_floor WIDTH HEIGHT
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <SDL.h>

namespace {

double time_of_day_ms() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) * 1000 + static_cast<double>(now.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: sdl_floor WIDTH HEIGHT\n", stderr);
        return 2;
    }
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    const double asked_ms = time_of_day_ms();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "sdl_floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("sdl_floor", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, width, height, 0);
    SDL_Renderer* renderer =
        window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC) : nullptr;
    if (renderer == nullptr) {
        std::fprintf(stderr, "sdl_floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    if (const char* path = std::getenv("CRTCARD_FRAME_LOG")) {
        if (std::FILE* log = std::fopen(path, "w")) {
            std::fprintf(log, "%.3f %.3f\n", asked_ms, time_of_day_ms());
            std::fclose(log);
        }
    }
    SDL_Event event;
    while (SDL_WaitEvent(&event) != 0 && event.type != SDL_QUIT) {
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
