// The window on a real X server: each test starts an Xvfb of its own, runs crtcard in it with
// SDL's dummy or disk audio driver, and looks at the screen with ImageMagick's import, types
// with xdotool and closes the window as a window manager would. Sections:
//   pictures  - how far apart two colours are
//   the run   - the X server, crtcard in its window, screenshots and headless cards
//   on screen - each mode's window shows the headless card with a round circle, its size and its
//               icon
//   sharpness - edges blend only the screen pixels they cross, in every mode and size
//   endings   - keys, closing the window, signals and a lost X server
//   melody    - the tones in real time, from SDL's disk audio driver
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/raster/devices.h"
#include "platform/sdl/icon.h"
#include "support/card_window.h"
#include "support/desktop_hints.h"
#include "support/process.h"
#include "support/scratch.h"
#include "support/screenshot.h"
#include "support/xvfb.h"
#include "tools/png_reader.h"

// Last: Xlib defines macros (None, Bool, Status) that would break the headers above.
#include <X11/Xlib.h>

namespace {

using process::installed;
using test_support::Picture;
using test_support::read_file;
using test_support::Rgb;
using test_support::run_tool;

using test_support::Xvfb;

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// ---- pictures ----

int distance(Rgb a, Rgb b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

Rgb rgb(raster::Rgb colour) {
    return {colour.r, colour.g, colour.b};
}

// ---- the run ----

class WindowTest : public testing::Test {
  protected:
    void SetUp() override {
        if (const std::string missing = test_support::missing_window_tools(); !missing.empty())
            GTEST_SKIP() << missing;
        xvfb_ = std::make_unique<Xvfb>(desktop());
        ASSERT_FALSE(xvfb_->display().empty()) << "Xvfb did not start";
        scratch_ = std::make_unique<test_support::Scratch>();
        folder_ = scratch_->dir().string();
    }

    // The X server's screen, as Xvfb takes it.
    virtual std::string desktop() const { return "1280x1024"; }

    std::string frame_log() const { return folder_ + "/frames.log"; }
    // What the last run started has written to standard output and error.
    std::string output() const { return running_ ? running_->output() : ""; }

    // Starts crtcard in the window, ending the run started before.
    process::Running& start(std::vector<std::string> words,
                            std::vector<std::pair<std::string, std::string>> extra_environment = {
                                {"SDL_AUDIODRIVER", "dummy"}}) {
        std::vector<std::string> args;
        std::string program = CRTCARD_BINARY;
        // A shell that ignores SIGINT before it becomes crtcard, which inherits that.
        if (!words.empty() && words.front() == "--shell-ignoring-sigint") {
            program = "sh";
            args = {"-c", "trap '' INT; exec \"$0\" \"$@\"", CRTCARD_BINARY};
            words.erase(words.begin());
        }
        args.insert(args.end(), words.begin(), words.end());
        process::Options options = test_support::window_command(program, args, display());
        options.env.emplace_back("CRTCARD_FRAME_LOG", frame_log());
        options.env.insert(options.env.end(), extra_environment.begin(), extra_environment.end());
        unlink(frame_log().c_str());
        running_.reset();
        running_ = std::make_unique<process::Running>(options);
        return *running_;
    }

    // Waits until the card is on screen (frames = 1), or until the clock has shown its first
    // reading after the melody (frames = 2); the window's X id, or "" when it never came.
    std::string wait_for_card(const process::Running& run, int frames = 1) {
        return test_support::wait_for_card_window(run, display(), frame_log(), frames);
    }

    // Taken straight from the X server: a picture of millions of pixels is read within the
    // melody also on a busy machine.
    std::optional<Picture> screenshot(const std::string& window) {
        return test_support::capture_window(display(), window);
    }

    // The card with the clock showing this time of day; with no time, the card as it is
    // before the clock (a key is waiting, which ends the clock before its first reading).
    std::optional<png_reader::DecodedPng>
    headless_card(const std::string& adapter, const std::string& mode, const std::string& clock) {
        const std::string path = folder_ + "/" + mode + "_" + clock + ".png";
        std::vector<std::string> args = {"--png", path};
        if (clock.empty())
            args.insert(args.end(), {"--keys", "x"});
        else
            args.insert(args.end(), {"--clock", clock});
        args.insert(args.end(), {adapter, mode});
        process::Options options = test_support::window_command(CRTCARD_BINARY, args);
        options.timeout_ms = 60000;
        if (!process::run(options).exited_with(0))
            return std::nullopt;
        return png_reader::decode_file(path);
    }

    // Closes the window as a window manager does when its close button is pressed.
    void close_window(const std::string& window) {
        Display* x = XOpenDisplay(display().c_str());
        ASSERT_NE(x, nullptr);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = std::stoul(window);
        event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(x, event.xclient.window, False, NoEventMask, &event);
        XCloseDisplay(x);
    }

    const std::string& display() const { return xvfb_->display(); }

    std::unique_ptr<Xvfb> xvfb_;
    std::unique_ptr<test_support::Scratch> scratch_;
    std::string folder_;
    // Declared after the server, so that the run ends before the server does.
    std::unique_ptr<process::Running> running_;
};

// ---- on screen ----

// The disc's width over its height on screen, from an axis-aligned ellipse fitted to points
// of its edge. Rows are scanned from the outside in, from the left and from the right, and
// columns from the top and from the bottom; an edge point is where the first run of disc
// colour three mode pixels long begins, so that one-pixel grid lines crossing a scan are
// passed over. Scans start a fifth of the width in, clear of the corner targets (discs of
// the same colour). Much of the disc's side is hidden under the card's bands, and scans
// there find other things of the disc's colour: only points that lie within a few pixels of
// one first guess of the ellipse (centred on the screen, its half-height from the columns
// through the centre and its half-width the most common one that the rows imply) go into
// the least-squares fit.
std::optional<double> disc_width_over_height(const Picture& screen, Rgb disc, int mode_width,
                                             int mode_height) {
    const auto is_disc = [&](int x, int y) { return distance(screen.at(x, y), disc) <= 40; };
    const int run_x = static_cast<int>(std::ceil(3.0 * screen.width / mode_width));
    const int run_y = static_cast<int>(std::ceil(3.0 * screen.height / mode_height));
    // The start of the first long run from `from` towards `to`; none when the scan starts
    // inside one.
    const auto scan = [&](int fixed, int from, int to, bool along_x) -> std::optional<int> {
        const int step = to > from ? 1 : -1;
        const int run = along_x ? run_x : run_y;
        const auto disc_at = [&](int p) { return along_x ? is_disc(p, fixed) : is_disc(fixed, p); };
        for (int p = from; p != to; p += step) {
            bool whole_run = true;
            for (int k = 0; k < run && whole_run; ++k)
                whole_run = p + k * step != to && disc_at(p + k * step);
            if (whole_run)
                return p == from ? std::nullopt : std::optional<int>(p);
        }
        return std::nullopt;
    };
    struct Point {
        double x, y;
    };
    std::vector<Point> row_points, column_points;
    const int left_start = screen.width / 5 + 1;
    const int right_start = screen.width - 1 - screen.width / 5;
    for (int y = 0; y < screen.height; ++y) {
        if (auto x = scan(y, left_start, screen.width / 2, true))
            row_points.push_back({static_cast<double>(*x), y + 0.5});
        if (auto x = scan(y, right_start, screen.width / 2, true))
            row_points.push_back({*x + 1.0, y + 0.5});
    }
    for (int x = left_start; x <= right_start; ++x) {
        if (auto y = scan(x, 0, screen.height / 2, false))
            column_points.push_back({x + 0.5, static_cast<double>(*y)});
        if (auto y = scan(x, screen.height - 1, screen.height / 2, false))
            column_points.push_back({x + 0.5, *y + 1.0});
    }
    const double centre_x = screen.width / 2.0, centre_y = screen.height / 2.0;
    // The mean of the values within tolerance of the most common one.
    const auto most_common = [](const std::vector<double>& values,
                                int tolerance) -> std::optional<double> {
        if (values.empty())
            return std::nullopt;
        std::vector<long> rounded;
        for (double value : values)
            rounded.push_back(std::lround(value));
        long best = rounded[0];
        size_t best_count = 0;
        for (long candidate : rounded) {
            const size_t count = std::count_if(rounded.begin(), rounded.end(), [&](long r) {
                return std::abs(r - candidate) <= tolerance;
            });
            if (count > best_count)
                best = candidate, best_count = count;
        }
        double sum = 0;
        int n = 0;
        for (double value : values)
            if (std::abs(value - best) <= tolerance)
                sum += value, ++n;
        return sum / n;
    };
    std::vector<double> half_heights, half_widths;
    for (const Point& p : column_points)
        if (std::abs(p.x - centre_x) < 0.05 * screen.width)
            half_heights.push_back(std::abs(p.y - centre_y));
    const std::optional<double> guess_b = most_common(half_heights, 2);
    if (!guess_b)
        return std::nullopt;
    for (const Point& p : row_points) {
        const double t = (p.y - centre_y) / *guess_b;
        if (std::abs(t) < 0.9)
            half_widths.push_back(std::abs(p.x - centre_x) / std::sqrt(1 - t * t));
    }
    const std::optional<double> guess_a = most_common(half_widths, 3);
    if (!guess_a)
        return std::nullopt;
    // A X^2 + C Y^2 + D X + E Y = 1 about the screen's centre, by least squares.
    double m[4][5] = {};
    int used = 0;
    const auto add = [&](const Point& p) {
        const double row[4] = {(p.x - centre_x) * (p.x - centre_x),
                               (p.y - centre_y) * (p.y - centre_y), p.x - centre_x, p.y - centre_y};
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j)
                m[i][j] += row[i] * row[j];
            m[i][4] += row[i];
        }
        ++used;
    };
    for (const Point& p : row_points) {
        const double t = (p.y - centre_y) / *guess_b;
        if (std::abs(t) < 0.95 &&
            std::abs(std::abs(p.x - centre_x) / std::sqrt(1 - t * t) - *guess_a) <= 4)
            add(p);
    }
    for (const Point& p : column_points) {
        const double t = (p.x - centre_x) / *guess_a;
        if (std::abs(t) < 0.95 &&
            std::abs(std::abs(p.y - centre_y) / std::sqrt(1 - t * t) - *guess_b) <= 4)
            add(p);
    }
    if (used < 50)
        return std::nullopt;
    for (int i = 0; i < 4; ++i) { // Gauss-Jordan elimination
        const double pivot = m[i][i];
        if (std::abs(pivot) < 1e-12)
            return std::nullopt;
        for (double& value : m[i])
            value /= pivot;
        for (int k = 0; k < 4; ++k) {
            if (k == i)
                continue;
            const double factor = m[k][i];
            for (int j = 0; j < 5; ++j)
                m[k][j] -= factor * m[i][j];
        }
    }
    const double a = m[0][4], c = m[1][4];
    if (a <= 0 || c <= 0)
        return std::nullopt;
    return std::sqrt(c / a); // the semi-axes are in the ratio sqrt(1/a) : sqrt(1/c)
}

// Compares the screen with the headless picture of the same mode, sampled at the centre of
// each mode pixel (the screenshot scaled back to the mode's size). Where the window is a
// whole multiple of the mode's size every sample must be exact. Elsewhere each pixel is a
// whole-number block stretched smoothly by less than one step, so the sample at its centre
// is its own colour blended with at most about a third of its neighbour's along the
// stretched direction (the smooth step moves a centre by at most half a screen pixel, at
// most 0.36 of a mode pixel at the stretches these windows have): it must lie nearer its own
// colour than its neighbours' there. The clock's digits, whose time of day differs between
// the runs, are left out.
struct Comparison {
    int compared = 0;
    int exact = 0;
    int wrong = 0;
    std::string first_wrong;
};

// True when sample is own * w + other * (1 - w) for some w from one half to 1, give or take
// the rounding of the smooth step.
bool is_blend(Rgb sample, Rgb own, Rgb other) {
    const double d[3] = {double(other.r - own.r), double(other.g - own.g), double(other.b - own.b)};
    const double e[3] = {double(sample.r - own.r), double(sample.g - own.g),
                         double(sample.b - own.b)};
    const double length = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (length == 0)
        return false;
    // The share of the other colour that best explains the sample, at most a half.
    const double share = std::clamp((e[0] * d[0] + e[1] * d[1] + e[2] * d[2]) / length, 0.0, 0.5);
    for (int i = 0; i < 3; ++i)
        if (std::abs(e[i] - share * d[i]) > 6)
            return false;
    return true;
}

Comparison compare_with_headless(const Picture& screen, const png_reader::DecodedPng& card,
                                 const png_reader::DecodedPng& other_clock,
                                 std::optional<Rgb> lit_colour) {
    // The clock's box: every pixel that another time of day changes, and a margin.
    int left = card.width, right = -1, top = card.height, bottom = -1;
    for (int y = 0; y < card.height; ++y)
        for (int x = 0; x < card.width; ++x)
            if (card.at(x, y) != other_clock.at(x, y)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    const auto colour = [&](uint8_t number) {
        if (lit_colour && number == 1)
            return *lit_colour;
        return rgb(card.palette[number]);
    };
    const bool smooth_x = screen.width % card.width != 0;
    const bool smooth_y = screen.height % card.height != 0;
    Comparison result;
    for (int y = 0; y < card.height; ++y) {
        for (int x = 0; x < card.width; ++x) {
            if (x >= left - 2 && x <= right + 2 && y >= top - 2 && y <= bottom + 2)
                continue;
            const int sx = static_cast<int>((x + 0.5) * screen.width / card.width);
            const int sy = static_cast<int>((y + 0.5) * screen.height / card.height);
            const Rgb sample = screen.at(sx, sy);
            const Rgb expected = colour(card.at(x, y));
            const int own = distance(sample, expected);
            ++result.compared;
            if (own == 0) {
                ++result.exact;
                continue;
            }
            // A blend of its own colour, at least half, with one neighbour's.
            bool blended = false;
            const int neighbours[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (const auto& offset : neighbours) {
                // Only a direction with a smooth step blends neighbours in.
                if ((offset[0] != 0 && !smooth_x) || (offset[1] != 0 && !smooth_y))
                    continue;
                const int nx = x + offset[0], ny = y + offset[1];
                if (nx < 0 || ny < 0 || nx >= card.width || ny >= card.height)
                    continue;
                blended = blended || is_blend(sample, expected, colour(card.at(nx, ny)));
            }
            if (!blended) {
                if (result.wrong++ == 0)
                    result.first_wrong =
                        "mode pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                        std::to_string(sample.r) + "," + std::to_string(sample.g) + "," +
                        std::to_string(sample.b) + " on screen, not " + std::to_string(expected.r) +
                        "," + std::to_string(expected.g) + "," + std::to_string(expected.b);
            }
        }
    }
    return result;
}

// The shape the picture must have on screen.
enum class Shape { four_by_three, square_pixels };

struct CardCase {
    const char* adapter;
    const char* mode;
    std::vector<std::string> options;
    Shape shape;
    std::optional<Rgb> lit_colour;
    bool fills_the_screen = false; // full screen: 1280x960 between black bars on 1280x1024
};

// The headless card as a picture of this height and the shape it must have on screen, each
// screen pixel the colour of the mode pixel under its centre.
Picture card_in_shape(const png_reader::DecodedPng& card, Shape shape, int height,
                      std::optional<Rgb> lit_colour) {
    const int width = shape == Shape::four_by_three
                          ? (height * 4 + 1) / 3
                          : (height * card.width + card.height / 2) / card.height;
    Picture picture{width, height, {}};
    picture.bytes.reserve(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t number = card.at(static_cast<int>((x + 0.5) * card.width / width),
                                           static_cast<int>((y + 0.5) * card.height / height));
            const Rgb colour = lit_colour && number == 1 ? *lit_colour : rgb(card.palette[number]);
            for (const int channel : {colour.r, colour.g, colour.b})
                picture.bytes.push_back(static_cast<uint8_t>(channel));
        }
    }
    return picture;
}

// The rows first to first + count - 1 of a picture.
Picture rows_of(const Picture& picture, int first, int count) {
    Picture part{picture.width, count, {}};
    const auto begin =
        picture.bytes.begin() + static_cast<std::ptrdiff_t>(first) * picture.width * 3;
    part.bytes.assign(begin, begin + static_cast<std::ptrdiff_t>(count) * picture.width * 3);
    return part;
}

bool all_black(const Picture& picture) {
    return std::all_of(picture.bytes.begin(), picture.bytes.end(),
                       [](uint8_t b) { return b == 0; });
}

void PrintTo(const CardCase& c, std::ostream* out) {
    *out << c.adapter << " " << c.mode;
    for (const std::string& option : c.options)
        *out << " " << option;
}

class WindowCard : public WindowTest, public testing::WithParamInterface<CardCase> {};

TEST_P(WindowCard, ShowsTheHeadlessCardWithARoundCircle) {
    const CardCase& c = GetParam();
    const auto card = headless_card(c.adapter, c.mode, "12:00:00");
    const auto other_clock = headless_card(c.adapter, c.mode, "23:59:33");
    ASSERT_TRUE(card && other_clock) << "no headless card";

    // The screenshot is taken once the clock shows, after the melody: the clock's boxes are
    // drawn then.
    std::vector<std::string> words = c.options;
    words.insert(words.end(), {"--clock", "12:00:00", c.adapter, c.mode});
    process::Running& run = start(words);
    const std::string window = wait_for_card(run, 2);
    ASSERT_FALSE(window.empty()) << "no window with the card: " << output();
    std::optional<Picture> screen = screenshot(window);
    run.signal(SIGTERM);
    EXPECT_TRUE(run.wait(20s).exited_with(143)) << output();
    ASSERT_TRUE(screen) << "no screenshot";
    if (c.fills_the_screen) {
        ASSERT_EQ(screen->width, 1280);
        ASSERT_EQ(screen->height, 1024);
        EXPECT_TRUE(all_black(rows_of(*screen, 0, 32)));
        EXPECT_TRUE(all_black(rows_of(*screen, 992, 32)));
        screen = rows_of(*screen, 32, 960);
    }

    const int lit = std::min(15, static_cast<int>(card->palette.size()) - 1);
    const Rgb disc = lit == 1 && c.lit_colour ? *c.lit_colour : rgb(card->palette[lit]);
    // The disc as the card draws it is not exactly round (its radii are whole pixels and
    // its rim is drawn over it), and only its caps show between the bands, so its measured
    // shape depends on the card as much as on the window. The window is right when the disc
    // on screen has the shape it has in the headless card shown at the picture's true shape
    // and the screen's height, measured the same way.
    const std::optional<double> ratio =
        disc_width_over_height(*screen, disc, card->width, card->height);
    ASSERT_TRUE(ratio) << "no disc found on the " << screen->width << "x" << screen->height
                       << " screen";
    const Picture in_shape = card_in_shape(*card, c.shape, screen->height, c.lit_colour);
    const std::optional<double> true_ratio =
        disc_width_over_height(in_shape, disc, card->width, card->height);
    ASSERT_TRUE(true_ratio) << "no disc found in the headless card at " << in_shape.width << "x"
                            << in_shape.height;
    EXPECT_NEAR(*ratio, *true_ratio, 0.01 * *true_ratio)
        << "the disc's width over its height on a " << screen->width << "x" << screen->height
        << " window, against the headless card at " << in_shape.width << "x" << in_shape.height;

    const Comparison comparison = compare_with_headless(*screen, *card, *other_clock, c.lit_colour);
    EXPECT_EQ(comparison.wrong, 0) << comparison.first_wrong << "; " << comparison.exact << " of "
                                   << comparison.compared << " pixels exact";
    EXPECT_GT(comparison.compared, card->width * card->height * 9 / 10);
}

// The phosphor colours as the window shows them.
constexpr Rgb green_phosphor{51, 255, 51};

// clang-format off
INSTANTIATE_TEST_SUITE_P(Modes, WindowCard, testing::Values(
    CardCase{"VGA", "VGAHI", {},                  Shape::four_by_three, std::nullopt},
    CardCase{"CGA", "CGAC1", {},                  Shape::four_by_three, std::nullopt},
    CardCase{"EGA", "EGAHI", {},                  Shape::four_by_three, std::nullopt},
    CardCase{"HGC", "HGCHI", {},                  Shape::four_by_three, std::nullopt},
    // Square pixels: CGA's pixels are 1.2 times as high as wide, so the circle is not round.
    CardCase{"CGA", "CGAC1", {"--aspect", "off"}, Shape::square_pixels, std::nullopt},
    CardCase{"HGC", "HGCHI", {"--mono", "green", "--scale", "1"}, Shape::four_by_three,
             green_phosphor},
    CardCase{"EGA", "EGAHI", {"--fullscreen"},    Shape::four_by_three, std::nullopt, true}),
    [](const testing::TestParamInfo<CardCase>& info) {
        std::string name = std::string(info.param.mode) + "_" + std::to_string(info.index);
        return name;
    });
// clang-format on

// The window's _NET_WM_ICON: width, height, then one ARGB pixel per item; empty when the
// window has none.
std::vector<unsigned long> window_icon(const std::string& display, const std::string& window) {
    std::vector<unsigned long> items;
    Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr)
        return items;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    constexpr long most_items = 1 << 20;
    if (XGetWindowProperty(x, std::stoul(window), XInternAtom(x, "_NET_WM_ICON", False), 0,
                           most_items, False, AnyPropertyType, &type, &format, &count, &left,
                           &data) == Success &&
        data != nullptr && format == 32) {
        // Xlib hands 32-bit items over as longs.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    if (data != nullptr)
        XFree(data);
    XCloseDisplay(x);
    return items;
}

TEST_F(WindowTest, HasTheIconDrawnForItsSize) {
    process::Running& run = start({"CGA"});
    const std::string window = wait_for_card(run);
    ASSERT_FALSE(window.empty()) << "no window with the card: " << output();
    const std::vector<unsigned long> icon = window_icon(display(), window);
    run.signal(SIGTERM);
    EXPECT_TRUE(run.wait(20s).exited_with(143)) << output();

    const int size = sdl::icon::window_size;
    const std::vector<raster::Rgb> drawn = sdl::icon::draw(size);
    ASSERT_EQ(icon.size(), 2 + drawn.size()) << "the window's icon";
    EXPECT_EQ(icon[0], static_cast<unsigned long>(size));
    EXPECT_EQ(icon[1], static_cast<unsigned long>(size));
    int wrong = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
        const raster::Rgb c = drawn[i];
        const unsigned long argb = 0xFF000000ul | c.r << 16 | c.g << 8 | c.b;
        if ((icon[2 + i] & 0xFFFFFFFFul) != argb && wrong++ == 0)
            ADD_FAILURE() << "icon pixel " << i % size << ", " << i / size << " is " << std::hex
                          << icon[2 + i] << ", not " << argb;
    }
    EXPECT_EQ(wrong, 0);
}

// ---- sharpness ----
//
// Every screen pixel of the picture is checked against the headless card, drawn with a key
// waiting so that the clock ends before its first reading, as the window shows the card
// during the melody. A screen pixel covers a square of the mode's pixels' plane; where that
// square lies inside one mode pixel, or crosses only pixels of that pixel's colour, the screen
// shows exactly that colour. Only where an edge between two mode pixels of different colours
// crosses the square may the screen pixel be a blend, and then of the colours it covers. In a
// direction where the scale is whole no square crosses an edge, so nothing blends there.

struct Area {
    int x, y, width, height;
};

struct Sharpness {
    long exact = 0;
    long blended = 0;
    long wrong = 0;
    std::string first_wrong;
};

std::string describe(Rgb colour) {
    return std::to_string(colour.r) + "," + std::to_string(colour.g) + "," +
           std::to_string(colour.b);
}

Sharpness check_sharpness(const Picture& screen, Area picture, const png_reader::DecodedPng& card) {
    const auto colour = [&](int x, int y) { return rgb(card.palette[card.at(x, y)]); };
    const int64_t w = card.width, h = card.height, sw = picture.width, sh = picture.height;
    Sharpness result;
    for (int64_t sy = 0; sy < sh; ++sy) {
        // The mode rows that the screen row's square reaches, and the one under its centre.
        const int y_first = static_cast<int>(sy * h / sh);
        const int y_last = static_cast<int>(((sy + 1) * h - 1) / sh);
        const int y_centre = static_cast<int>((2 * sy + 1) * h / (2 * sh));
        for (int64_t sx = 0; sx < sw; ++sx) {
            const int x_first = static_cast<int>(sx * w / sw);
            const int x_last = static_cast<int>(((sx + 1) * w - 1) / sw);
            const int x_centre = static_cast<int>((2 * sx + 1) * w / (2 * sw));
            const Rgb expected = colour(x_centre, y_centre);
            bool uniform = true;
            Rgb low = expected, high = expected;
            for (int y = y_first; y <= y_last; ++y)
                for (int x = x_first; x <= x_last; ++x) {
                    const Rgb c = colour(x, y);
                    uniform = uniform && c == expected;
                    low = {std::min(low.r, c.r), std::min(low.g, c.g), std::min(low.b, c.b)};
                    high = {std::max(high.r, c.r), std::max(high.g, c.g), std::max(high.b, c.b)};
                }
            const Rgb sample =
                screen.at(picture.x + static_cast<int>(sx), picture.y + static_cast<int>(sy));
            if (sample == expected) {
                ++result.exact;
                continue;
            }
            // A blend of the colours that the square covers, give or take rounding.
            const auto within = [](int v, int lo, int hi) { return v >= lo - 1 && v <= hi + 1; };
            if (!uniform && within(sample.r, low.r, high.r) && within(sample.g, low.g, high.g) &&
                within(sample.b, low.b, high.b)) {
                ++result.blended;
                continue;
            }
            if (result.wrong++ == 0)
                result.first_wrong =
                    "screen pixel (" + std::to_string(sx) + ", " + std::to_string(sy) +
                    ") over mode pixels (" + std::to_string(x_first) + ".." +
                    std::to_string(x_last) + ", " + std::to_string(y_first) + ".." +
                    std::to_string(y_last) + ") is " + describe(sample) +
                    (uniform ? ", not " + describe(expected) : ", no blend of the colours there");
        }
    }
    return result;
}

enum class Layout { default_size, fullscreen, scale };

struct SharpCase {
    std::string adapter;
    std::string mode;
    std::string desktop; // the X server's screen
    Layout layout;
    int scale = 0;                // with Layout::scale
    std::optional<Area> expected; // the window's size, where the case states it
    // What a desktop would tell the window: the work area its panels leave, and the frame
    // (left, right, top, bottom) its window manager estimates. By default neither, as
    // without a desktop: the work area is the whole screen and there is no frame.
    std::optional<Area> work_area = std::nullopt;
    std::array<long, 4> frame = {};
};

void PrintTo(const SharpCase& c, std::ostream* out) {
    *out << c.adapter << " " << c.mode << " on " << c.desktop;
    if (c.layout == Layout::fullscreen)
        *out << " --fullscreen";
    if (c.layout == Layout::scale)
        *out << " --scale " << c.scale;
    if (c.work_area)
        *out << " with a work area of " << c.work_area->width << "x" << c.work_area->height;
    if (c.frame != std::array<long, 4>{})
        *out << " in a frame of " << c.frame[0] << ", " << c.frame[1] << ", " << c.frame[2] << ", "
             << c.frame[3];
}

std::string case_name(const testing::TestParamInfo<SharpCase>& info) {
    const SharpCase& c = info.param;
    std::string name = c.mode + "_" + c.desktop;
    if (c.layout == Layout::fullscreen)
        name += "_fullscreen";
    if (c.layout == Layout::scale)
        name += "_scale" + std::to_string(c.scale);
    if (c.work_area)
        name += "_work_area" + std::to_string(c.work_area->height);
    if (c.frame != std::array<long, 4>{})
        name += "_frame" + std::to_string(c.frame[2]);
    return name;
}

class WindowSharpness : public WindowTest, public testing::WithParamInterface<SharpCase> {
  protected:
    std::string desktop() const override { return GetParam().desktop; }
};

// The desktop's size from Xvfb's "WxH".
Area desktop_area(const std::string& desktop) {
    const size_t x = desktop.find('x');
    return {0, 0, std::stoi(desktop.substr(0, x)), std::stoi(desktop.substr(x + 1))};
}

TEST_P(WindowSharpness, EdgesBlendOnlyTheScreenPixelsTheyCross) {
    const SharpCase& c = GetParam();
    const auto card = headless_card(c.adapter, c.mode, "");
    ASSERT_TRUE(card) << "no headless card";

    std::vector<std::string> words;
    if (c.layout == Layout::fullscreen)
        words.push_back("--fullscreen");
    if (c.layout == Layout::scale)
        words.insert(words.end(), {"--scale", std::to_string(c.scale)});
    words.insert(words.end(), {c.adapter, c.mode});
    std::optional<test_support::WorkArea> work_area;
    if (c.work_area) {
        work_area.emplace(display(), c.work_area->x, c.work_area->y, c.work_area->width,
                          c.work_area->height);
        ASSERT_TRUE(work_area->ready()) << "no work area";
    }
    std::optional<test_support::FrameEstimates> estimates;
    if (c.frame != std::array<long, 4>{}) {
        estimates.emplace(display(), c.frame);
        ASSERT_TRUE(estimates->ready()) << "no frame estimates";
    }
    process::Running& run = start(words);
    // The first picture is the whole card, before the melody.
    const std::string window = wait_for_card(run);
    ASSERT_FALSE(window.empty()) << "no window with the card: " << output();
    const std::optional<Picture> screen = screenshot(window);
    run.signal(SIGTERM);
    EXPECT_TRUE(run.wait(20s).exited_with(143)) << output();
    ASSERT_TRUE(screen) << "no screenshot";

    Area picture{0, 0, screen->width, screen->height};
    if (c.layout == Layout::fullscreen) {
        // The 4:3 area centred on the desktop, black around it.
        const Area whole = desktop_area(c.desktop);
        ASSERT_EQ(screen->width, whole.width);
        ASSERT_EQ(screen->height, whole.height);
        const int width = std::min(whole.width, whole.height * 4 / 3);
        const int height = std::min(whole.height, whole.width * 3 / 4);
        picture = {(whole.width - width) / 2, (whole.height - height) / 2, width, height};
        for (int y = 0; y < screen->height; ++y)
            for (int x = 0; x < screen->width; ++x)
                if (x < picture.x || x >= picture.x + width || y < picture.y ||
                    y >= picture.y + height) {
                    ASSERT_EQ(screen->at(x, y), (Rgb{0, 0, 0})) << "at " << x << ", " << y;
                }
    }
    if (c.expected) {
        EXPECT_EQ(screen->width, c.expected->width);
        EXPECT_EQ(screen->height, c.expected->height);
    }
    if (c.layout == Layout::default_size) {
        // Sharp rows by default: the height is a whole multiple of the mode's, at most nine
        // tenths of the screen's, within the work area with the frame round it.
        const Area whole = desktop_area(c.desktop);
        const Area room = c.work_area.value_or(whole);
        EXPECT_EQ(screen->height % card->height, 0) << screen->height;
        EXPECT_LE(screen->height * 10, whole.height * 9) << screen->height;
        EXPECT_LE(screen->height + c.frame[2] + c.frame[3], room.height) << screen->height;
        EXPECT_LE(screen->width + c.frame[0] + c.frame[1], room.width) << screen->width;
    }
    if (c.layout == Layout::scale) {
        EXPECT_EQ(screen->width, card->width * c.scale);
    }

    // The picture was taken during the melody, before the clock's first reading.
    const std::string log = read_file(frame_log());
    ASSERT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << "the clock was on screen already";
    const Sharpness sharpness = check_sharpness(*screen, picture, *card);
    EXPECT_EQ(sharpness.wrong, 0) << sharpness.first_wrong << "; " << sharpness.exact << " exact, "
                                  << sharpness.blended << " blended";
    EXPECT_GT(sharpness.exact, int64_t{picture.width} * picture.height / 2);
}

// A few cases of each kind for every run of the tests: the modes whose pixels are not square
// at the sizes where they used to go soft, letter- and pillar-boxed full screen, and whole
// scales.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Representative, WindowSharpness, testing::Values(
    // The default size on three screens, then within a desktop's work area and frame.
    SharpCase{"EGA",    "EGAHI",    "1920x1080", Layout::default_size, 0, Area{0, 0,  933, 700}},
    SharpCase{"HGC",    "HGCHI",    "1920x1080", Layout::default_size, 0, Area{0, 0,  928, 696}},
    SharpCase{"VGA",    "VGAHI",    "1920x1080", Layout::default_size, 0, Area{0, 0, 1280, 960}},
    SharpCase{"CGA",    "CGAC1",    "1280x1024", Layout::default_size, 0, Area{0, 0, 1067, 800}},
    SharpCase{"VGA",    "VGAHI",    "1280x1024", Layout::default_size, 0, Area{0, 0,  640, 480}},
    SharpCase{"EGA",    "EGAHI",    "2560x1440", Layout::default_size, 0, Area{0, 0, 1400, 1050}},
    SharpCase{"MCGA",   "MCGAC1",   "2560x1440", Layout::default_size, 0, Area{0, 0, 1600, 1200}},
    SharpCase{"VGA",    "VGAHI",    "1920x1080", Layout::default_size, 0, Area{0, 0,  640, 480},
              Area{0, 0, 1920, 950}},
    SharpCase{"VGA",    "VGAHI",    "1920x1080", Layout::default_size, 0, Area{0, 0,  640, 480},
              std::nullopt, {4, 4, 120, 4}},
    SharpCase{"EGA",    "EGAHI",    "1920x1080", Layout::default_size, 0, Area{0, 0,  933, 700},
              Area{0, 40, 1920, 1040}, {4, 4, 30, 4}},
    SharpCase{"PC3270", "PC3270HI", "1280x1024", Layout::fullscreen,   0, std::nullopt},
    SharpCase{"EGA",    "EGAHI",    "1920x1080", Layout::fullscreen,   0, std::nullopt},
    SharpCase{"ATT400", "ATT400HI", "2400x1800", Layout::scale,        1, Area{0, 0,  640, 480}},
    SharpCase{"MCGA",   "MCGAMED",  "2400x1800", Layout::scale,        2, Area{0, 0, 1280, 960}}),
    case_name);
// clang-format on

// Every mode in every layout: the slow sweep (ctest -L slow).
std::vector<SharpCase> every_mode_and_layout() {
    std::vector<SharpCase> cases;
    for (const raster::DeviceMode& mode : raster::all_modes()) {
        const std::string adapter = mode.driver_name, name = mode.mode_name;
        cases.push_back({adapter, name, "1920x1080", Layout::default_size, 0, std::nullopt});
        cases.push_back({adapter, name, "1280x1024", Layout::default_size, 0, std::nullopt});
        cases.push_back({adapter, name, "1280x1024", Layout::fullscreen, 0, std::nullopt});
        for (int scale = 1; scale <= 3; ++scale)
            cases.push_back({adapter, name, "3200x2400", Layout::scale, scale, std::nullopt});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Sweep, WindowSharpness, testing::ValuesIn(every_mode_and_layout()),
                         case_name);

// ---- endings ----

TEST_F(WindowTest, AKeyEndsTheRunWithStatusZeroAfterTheMelody) {
    process::Running& run = start({"VGA", "VGAHI"});
    const std::string window = wait_for_card(run);
    ASSERT_FALSE(window.empty()) << output();
    run_tool({"xdotool", "key", "--window", window, "x"}, display());
    // The key waits in the keyboard while the melody plays (about 6 s), then ends the clock.
    EXPECT_TRUE(run.wait(30s).exited_with(0)) << output();
    EXPECT_TRUE(test_support::card_windows_gone(display()));
}

TEST_F(WindowTest, ClosingTheWindowEndsTheRunAtOnce) {
    process::Running& run = start({"VGA", "VGAHI"});
    const std::string window = wait_for_card(run);
    ASSERT_FALSE(window.empty()) << output();
    const auto closed = Clock::now();
    close_window(window);
    // The melody stops at once: the run ends well before the melody's 6 s.
    EXPECT_TRUE(run.wait(20s).exited_with(0)) << output();
    EXPECT_LT(Clock::now() - closed, 2s);
}

struct SignalCase {
    const char* what;
    int signal;
    int status;
};

TEST_F(WindowTest, SignalsEndTheRunWithTheirStatusAndTheWindowGoes) {
    const SignalCase cases[] = {
        {"SIGINT", SIGINT, 130}, {"SIGTERM", SIGTERM, 143}, {"SIGHUP", SIGHUP, 129}};
    for (const SignalCase& c : cases) {
        process::Running& run = start({"VGA", "VGAHI"});
        ASSERT_FALSE(wait_for_card(run).empty()) << c.what << ": " << output();
        run.signal(c.signal);
        EXPECT_TRUE(run.wait(10s).exited_with(c.status)) << c.what << ": " << output();
        EXPECT_TRUE(test_support::card_windows_gone(display())) << c.what;
    }
}

TEST_F(WindowTest, CtrlCInTheWindowIsAnInterrupt) {
    // Also where SIGINT came ignored, as for a shell's background job: the key is the user's.
    for (const bool ignored : {false, true}) {
        std::vector<std::string> words = {"VGA", "VGAHI"};
        if (ignored)
            words = {"--shell-ignoring-sigint", "VGA", "VGAHI"};
        process::Running& run = start(words);
        const std::string window = wait_for_card(run);
        ASSERT_FALSE(window.empty()) << output();
        run_tool({"xdotool", "key", "--window", window, "ctrl+c"}, display());
        EXPECT_TRUE(run.wait(10s).exited_with(130))
            << "SIGINT ignored: " << ignored << "; " << output();
    }
}

TEST_F(WindowTest, ALostXServerEndsWithStatusThreeAndTheRecordingWritten) {
    const std::string recording = folder_ + "/lost.wav";
    process::Running& run = start({"--wav", recording, "VGA", "VGAHI"});
    ASSERT_FALSE(wait_for_card(run).empty()) << output();
    std::this_thread::sleep_for(300ms); // into the melody
    xvfb_->stop();
    EXPECT_TRUE(run.wait(10s).exited_with(3)) << output();
    EXPECT_NE(output().find("crtcard: lost the connection to the X server"), std::string::npos)
        << output();
    // The melody's first notes, as a whole WAV file.
    const std::string wav = read_file(recording);
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 4), "WAVE");
    const auto le32 = [&](size_t at) {
        return uint32_t{static_cast<uint8_t>(wav[at])} |
               uint32_t{static_cast<uint8_t>(wav[at + 1])} << 8 |
               uint32_t{static_cast<uint8_t>(wav[at + 2])} << 16 |
               uint32_t{static_cast<uint8_t>(wav[at + 3])} << 24;
    };
    EXPECT_EQ(le32(4), wav.size() - 8);
}

// ---- melody ----

// The tones of a recording: each a run of half-periods that all lie nearest to one
// frequency of the melody's table.
struct Tone {
    int frequency_hz;
    double start_ms;
    double duration_ms;
};

std::vector<Tone> tones_of(const std::vector<int16_t>& samples, int sample_rate_hz) {
    const int frequencies[] = {330, 370, 392, 440, 494};
    // The DC blocker lets the level droop but never cross zero within a half-period;
    // silence is near zero.
    constexpr int threshold = 2000;
    std::vector<Tone> tones;
    size_t i = 0;
    const auto nearest = [&](size_t length) {
        int best = 0;
        double best_error = 1e9;
        for (int f : frequencies) {
            const double error = std::abs(length - sample_rate_hz / (2.0 * f));
            if (error < best_error)
                best = f, best_error = error;
        }
        return best_error <= 3 ? best : 0;
    };
    while (i < samples.size()) {
        if (std::abs(samples[i]) < threshold) {
            ++i;
            continue;
        }
        const bool positive = samples[i] > 0;
        size_t end = i;
        while (end < samples.size() && std::abs(samples[end]) >= threshold &&
               (samples[end] > 0) == positive)
            ++end;
        const int frequency = nearest(end - i);
        const double start_ms = 1000.0 * i / sample_rate_hz;
        const double length_ms = 1000.0 * (end - i) / sample_rate_hz;
        if (!tones.empty() && tones.back().frequency_hz == frequency &&
            std::abs(tones.back().start_ms + tones.back().duration_ms - start_ms) < 1) {
            tones.back().duration_ms += length_ms;
        } else {
            tones.push_back({frequency, start_ms, length_ms});
        }
        i = end;
    }
    // A half-period cut by a change of tone belongs to no frequency: drop such splinters.
    std::vector<Tone> whole;
    for (const Tone& tone : tones) {
        if (tone.frequency_hz == 0 || tone.duration_ms < 5)
            continue;
        if (!whole.empty() && whole.back().frequency_hz == tone.frequency_hz &&
            tone.start_ms - (whole.back().start_ms + whole.back().duration_ms) < 5)
            whole.back().duration_ms = tone.start_ms + tone.duration_ms - whole.back().start_ms;
        else
            whole.push_back(tone);
    }
    return whole;
}

// One run of the melody through SDL's disk driver: "" when its tones were right, else what
// was wrong.
//
// The disk driver paces its file with sleeps, so on a busy machine the file's timeline runs
// slower than real time. The melody's real length comes from the program itself: its first
// wait asks for the card to be shown and its clock asks for its first reading right after
// the last note, and the window logs the time of both. The tones are measured on the file's
// timeline stretched to that length, which must itself be the melody's.
std::string melody_errors(const std::string& frame_log_text, const std::string& recording) {
    std::ostringstream errors;
    // Each line: when the picture was asked for, when it was on screen.
    std::istringstream frames(frame_log_text);
    double card_asked_ms = 0, card_shown_ms = 0, clock_asked_ms = 0;
    frames >> card_asked_ms >> card_shown_ms >> clock_asked_ms;
    const double melody_ms = clock_asked_ms - card_asked_ms;
    const double expected_ms[] = {419, 419, 419, 419, 838, 419, 419, 838, 838, 838};
    const int expected_hz[] = {330, 392, 494, 392, 440, 392, 370, 494, 440, 330};
    double table_ms = 0;
    for (double ms : expected_ms)
        table_ms += ms;
    // Each of the melody's 94 waits may run on by the system's wake-up latency (about 0.2 ms
    // on a virtual machine), so the whole may be a little longer than its notes.
    if (std::abs(melody_ms - (table_ms + 30)) > 60)
        errors << "the melody took " << melody_ms << " ms; ";

    // 16-bit mono samples at 48 kHz, as the speaker asks of the device.
    const std::string bytes = read_file(recording);
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                          static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
    const std::vector<Tone> tones = tones_of(samples, 48000);
    if (tones.size() != std::size(expected_hz)) {
        errors << tones.size() << " tones in " << samples.size() << " samples";
        return errors.str();
    }
    const double recorded_ms =
        tones.back().start_ms + tones.back().duration_ms - tones.front().start_ms;
    const double stretch = melody_ms / recorded_ms;
    if (std::abs(stretch - 1) > 0.1)
        errors << "the disk driver's timeline is " << stretch << " of real time; ";
    for (size_t n = 0; n < tones.size(); ++n) {
        if (tones[n].frequency_hz != expected_hz[n])
            errors << "tone " << n << " is " << tones[n].frequency_hz << " Hz; ";
        if (std::abs(tones[n].duration_ms * stretch - expected_ms[n]) > 30)
            errors << "tone " << n << " lasts " << tones[n].duration_ms * stretch << " ms; ";
        // Back to back: no gap between notes.
        if (n > 0 &&
            std::abs(tones[n].start_ms - (tones[n - 1].start_ms + tones[n - 1].duration_ms)) > 2)
            errors << "a gap before tone " << n << "; ";
    }
    return errors.str();
}

// Real time on a shared machine: when other work held the program back in one run, as
// anything that keeps time would be, the run is repeated; wrong tones fail every run.
TEST_F(WindowTest, MelodyInRealTimeHasTheTonesOfTheTable) {
    constexpr int attempts = 3;
    std::string errors, every_run;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const std::string recording = folder_ + "/speaker.raw";
        process::Running& run = start(
            {"VGA", "VGAHI"}, {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", recording}});
        const std::string window = wait_for_card(run, 2);
        ASSERT_FALSE(window.empty()) << output();
        run_tool({"xdotool", "key", "--window", window, "Escape"}, display());
        ASSERT_TRUE(run.wait(30s).exited_with(0)) << output();
        errors = melody_errors(read_file(frame_log()), recording);
        if (errors.empty())
            break;
        every_run += "run " + std::to_string(attempt + 1) + ": " + errors + "\n";
    }
    EXPECT_EQ(errors, "") << "in each of " << attempts << " runs, the last one; all runs:\n"
                          << every_run;
}

} // namespace
