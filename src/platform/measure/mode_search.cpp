// Sections:
//   measuring    one card against the capture
//   pictures     the modes that draw the same picture
//   search       the coarse pass on a reduced copy, then the full fit of the best few
//   texts        the card a crtcard PNG names
//   the run      the words' card, the file's, or the best of every mode
#include "platform/measure/mode_search.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/measure/match.h"
#include "platform/measure/measure.h"
#include "platform/measure/straighten.h"

namespace measure {

namespace {

// ---- measuring ----

// A card's figures for the capture: the whole report where it is found, from start when given.
Measured measure_card(const Capture& capture, const Plane& plane, const Reference& reference,
                      bool levels, const Start* start = nullptr) {
    Measured measured;
    std::optional<Located> located =
        locate(capture, plane, reference, measured.report.reason, start);
    if (!located)
        return measured;
    const bool straight = located->placement.straightening.has_value();
    measured.report =
        measure_placement(straight ? located->plane : plane, straight ? located->colours : capture,
                          reference, located->placement, levels);
    measured.reference = reference;
    measured.located = std::move(located);
    return measured;
}

std::string figure(double match) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", match);
    return text;
}

// ---- pictures ----

bool in(const PixelBox& box, int x, int y) {
    return !box.empty() && x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
}

// Whether two cards draw the same picture: the same size, and the same colour at every pixel
// but those of the adapter's name and the clock.
bool same_picture(const Reference& a, const Reference& b) {
    if (a.width != b.width || a.height != b.height)
        return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (in(a.name, x, y) || in(a.clock, x, y))
                continue;
            const raster::Rgb& p = a.rgb(x, y);
            const raster::Rgb& q = b.rgb(x, y);
            if (p.r != q.r || p.g != q.g || p.b != q.b)
                return false;
        }
    return true;
}

// Every mode of the table with its card, and the pictures they draw: each picture's modes in
// the table's order.
struct Mode {
    CardName name;
    Reference reference;
};

struct Picture {
    std::vector<int> modes; // indices into the modes, the first the one named
    double coarse = -1;     // the coarse pass's match
    Start start;            // where the coarse pass put this picture's card
    double match = -1;      // the full fit's, or the coarse one where the card is not found
    Measured measured;
};

std::vector<Picture> pictures_of(const std::vector<Mode>& modes) {
    std::vector<Picture> pictures;
    for (int i = 0; i < static_cast<int>(modes.size()); ++i) {
        bool placed = false;
        for (Picture& picture : pictures)
            if (same_picture(modes[picture.modes.front()].reference, modes[i].reference)) {
                picture.modes.push_back(i);
                placed = true;
                break;
            }
        if (!placed)
            pictures.push_back(Picture{{i}, -1, {}, -1, {}});
    }
    return pictures;
}

// ---- search ----

// The capture reduced by a whole factor, each pixel the mean of those it stands for.
Capture reduced(const Capture& capture, int factor) {
    Capture out;
    out.width = capture.width / factor;
    out.height = capture.height / factor;
    out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
    std::vector<int> sums(static_cast<size_t>(out.width) * 3);
    for (int y = 0; y < out.height; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int dy = 0; dy < factor; ++dy)
            for (int x = 0; x < out.width * factor; ++x) {
                const uint8_t* p = capture.pixel(x, y * factor + dy);
                for (int c = 0; c < 3; ++c)
                    sums[(x / factor) * 3 + c] += p[c];
            }
        for (size_t i = 0; i < sums.size(); ++i)
            out.rgb[static_cast<size_t>(y) * out.width * 3 + i] =
                static_cast<uint8_t>(sums[i] / (factor * factor));
    }
    return out;
}

// A start for another mode's card from one card's: the same screen, in that mode's pixels.
Start start_for(const Start& start, const Reference& from, const Reference& to) {
    Start moved = start;
    moved.x.scale = start.x.scale * from.width / to.width;
    moved.y.scale = start.y.scale * from.height / to.height;
    return moved;
}

// The cards whose starts the screen is first looked for with: the table's first card of each
// number of colours, the most colourful first, since the profiles of a card with fewer colours
// resemble those of a card with more less than the other way round.
std::vector<int> first_looks(const std::vector<Mode>& modes, const std::vector<Picture>& pictures) {
    std::vector<std::pair<int, int>> colours; // colours, picture
    for (int p = 0; p < static_cast<int>(pictures.size()); ++p) {
        const Reference& r = modes[pictures[p].modes.front()].reference;
        std::vector<bool> used(256, false);
        for (const uint8_t index : r.index)
            used[index] = true;
        const int count = static_cast<int>(std::count(used.begin(), used.end(), true));
        if (std::none_of(colours.begin(), colours.end(),
                         [&](const auto& seen) { return seen.first == count; }))
            colours.push_back({count, p});
    }
    std::stable_sort(colours.begin(), colours.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<int> looks;
    for (const auto& [count, picture] : colours)
        looks.push_back(picture);
    return looks;
}

// The pictures measured in full after the coarse pass: those within a tenth of the best coarse
// figure, at least two (the best and the runner-up) and at most four.
constexpr int fewest_measured = 2, most_measured = 4;

// The coarse figure below which no picture is fitted in full.
constexpr double least_coarse = 0.25;

// Matches closer than this do not tell two cards apart.
constexpr double close_matches = 0.02;

// The reduced copy's factor: some 480 pixels along the capture's longer side.
int reduction_of(const Capture& capture) {
    return std::max(1, std::max(capture.width, capture.height) / 480);
}

// Every picture's coarse match on the reduced copy where the start puts the screen.
void coarse_pass(const Capture& reduced_copy, int factor, const std::vector<Mode>& modes,
                 std::vector<Picture>& pictures, const Reference& from, const Start& start) {
    Capture small = reduced_copy;
    if (start.tilt_degrees != 0)
        small = straightened(small, turned_back(start.tilt_degrees, small.width, small.height));
    const Plane light = luminance_of(small);
    for (Picture& picture : pictures) {
        // Where the start puts the screen, and where this card's own profiles move it.
        const Reference& reference = modes[picture.modes.front()].reference;
        Start moved = start_for(start, from, reference);
        AxisMap x{moved.x.offset / factor, moved.x.scale / factor};
        AxisMap y{moved.y.offset / factor, moved.y.scale / factor};
        refine_axes(light, reference, x, y);
        const double coarse = structure_match(small, reference, x, y, 3000);
        if (coarse > picture.coarse) {
            picture.coarse = coarse;
            moved.x = {x.offset * factor, x.scale * factor};
            moved.y = {y.offset * factor, y.scale * factor};
            picture.start = moved;
        }
    }
}

// The pictures in order of their match, best first, after the coarse pass and the full fit
// of the best few; empty when no card resembles the capture.
std::vector<Picture> searched(const Capture& capture, const Plane& plane,
                              const std::vector<Mode>& modes, bool levels) {
    std::vector<Picture> pictures = pictures_of(modes);
    // The screen is looked for with one card of each number of colours in turn, until one
    // card places some picture well; each picture keeps the start that suits it best.
    bool any = false;
    const int factor = reduction_of(capture);
    const Capture small = reduced(capture, factor);
    for (const int look : first_looks(modes, pictures)) {
        const Reference& from = modes[pictures[look].modes.front()].reference;
        std::string reason;
        const std::optional<Start> start = coarse_start(plane, from, reason);
        if (!start)
            continue;
        any = true;
        coarse_pass(small, factor, modes, pictures, from, *start);
        const double best =
            std::max_element(pictures.begin(), pictures.end(),
                             [](const Picture& a, const Picture& b) { return a.coarse < b.coarse; })
                ->coarse;
        if (best >= 0.7)
            break;
    }
    if (!any)
        return {};
    // Where no card places even a quarter of the capture's structure, none is fitted in full:
    // the capture holds no card (noise, a blank screen, a photo of something else).
    if (std::none_of(pictures.begin(), pictures.end(),
                     [](const Picture& picture) { return picture.coarse >= least_coarse; }))
        return {};
    std::vector<int> order(pictures.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return pictures[a].coarse > pictures[b].coarse; });
    for (int k = 0; k < std::min<int>(most_measured, static_cast<int>(order.size())); ++k) {
        Picture& picture = pictures[order[k]];
        if (k >= fewest_measured && picture.coarse < pictures[order[0]].coarse - 0.1)
            break;
        const Reference& reference = modes[picture.modes.front()].reference;
        picture.measured = measure_card(capture, plane, reference, levels, &picture.start);
        picture.match =
            picture.measured.report.found ? picture.measured.report.match : picture.coarse;
    }
    for (Picture& picture : pictures)
        if (picture.match < 0)
            picture.match = picture.coarse;
    // Cards that match alike (two palettes that differ in one channel's gain, which the match
    // does not see) are told apart by their colours.
    std::stable_sort(pictures.begin(), pictures.end(), [](const Picture& a, const Picture& b) {
        const bool found_a = a.measured.report.found, found_b = b.measured.report.found;
        if (found_a != found_b)
            return found_a;
        const double colours = a.measured.report.mean_delta_e - b.measured.report.mean_delta_e;
        if (found_a && std::fabs(a.match - b.match) < close_matches && std::fabs(colours) > 1)
            return colours < 0;
        return a.match > b.match;
    });
    return pictures;
}

// The best picture's report, with its equal modes and the runner-up.
Measured best_of(std::vector<Picture>& pictures, const std::vector<Mode>& modes) {
    Picture& best = pictures.front();
    Measured measured = std::move(best.measured);
    Report& report = measured.report;
    report.mode_from = "search";
    for (size_t i = 1; i < best.modes.size(); ++i)
        report.equal_modes.push_back(modes[best.modes[i]].name.mode);
    if (pictures.size() > 1) {
        report.has_runner_up = true;
        report.runner_up_mode = modes[pictures[1].modes.front()].name.mode;
        report.runner_up_match = std::max(0.0, pictures[1].match);
        // Two cards this alike are told apart by the capture's finest details or its colours
        // only.
        if (std::fabs(best.match - report.runner_up_match) < close_matches)
            report.notes.push_back("the card of " + report.runner_up_mode +
                                   " matches nearly as well: the capture's colours or finest "
                                   "details tell them apart");
    }
    return measured;
}

std::vector<Mode> drawn(const std::vector<CardName>& names, const DrawCard& draw) {
    std::vector<Mode> modes;
    for (const CardName& name : names)
        if (std::optional<Reference> reference = draw(name))
            modes.push_back({name, std::move(*reference)});
    return modes;
}

// ---- texts ----

const std::string* text_named(const Capture& capture, const char* keyword) {
    for (const CaptureText& text : capture.texts)
        if (text.keyword == keyword)
            return &text.text;
    return nullptr;
}

// "VGAHI (2)" less its number.
std::string before_number(const std::string& text) {
    const size_t open = text.rfind(" (");
    return open == std::string::npos ? text : text.substr(0, open);
}

} // namespace

std::optional<CardName> card_in_texts(const Capture& capture) {
    const std::string* software = text_named(capture, "Software");
    const std::string* driver = text_named(capture, "Driver");
    const std::string* mode = text_named(capture, "Mode");
    if (software == nullptr || software->rfind("crtcard ", 0) != 0 || driver == nullptr ||
        mode == nullptr)
        return std::nullopt;
    CardName card{before_number(*driver), before_number(*mode)};
    // A VGA mode of the user's size is named "VGA 1920x1080", its size in "Size".
    if (card.mode.find(' ') != std::string::npos) {
        const std::string* size = text_named(capture, "Size");
        const size_t cross = size != nullptr ? size->find('x') : std::string::npos;
        if (cross == std::string::npos)
            return std::nullopt;
        const char* text = size->c_str();
        if (std::from_chars(text, text + cross, card.width).ec != std::errc{} ||
            std::from_chars(text + cross + 1, text + size->size(), card.height).ec != std::errc{} ||
            card.width <= 0 || card.height <= 0)
            return std::nullopt;
    }
    return card;
}

// ---- the run ----

Measured measure_any(const Capture& capture, const Reference* named,
                     const std::vector<CardName>& names, const DrawCard& draw, bool levels) {
    const Plane plane = luminance_of(capture);
    Measured none;
    if (!could_hold_a_card(plane, none.report.reason))
        return none;
    // A card that explains nine tenths of the capture leaves no other card room to be better by
    // the margin: no search is needed.
    const double sure = 1 - wrong_words_margin;
    if (named != nullptr) {
        Measured own = measure_card(capture, plane, *named, levels);
        if (own.report.found && own.report.match >= sure)
            return own;
        std::vector<Mode> modes = drawn(names, draw);
        std::vector<Picture> pictures = searched(capture, plane, modes, levels);
        const double own_match = own.report.found ? own.report.match : 0;
        if (!pictures.empty() && pictures.front().measured.report.found &&
            !same_picture(modes[pictures.front().modes.front()].reference, *named) &&
            pictures.front().match - own_match > wrong_words_margin) {
            const std::string best = modes[pictures.front().modes.front()].name.mode;
            Measured wrong;
            wrong.report.other_card = true;
            wrong.report.reason = "the capture holds the card of " + best + " (match " +
                                  figure(pictures.front().match) + "), not of " + named->mode_name +
                                  " (match " + figure(own_match) + ")";
            return wrong;
        }
        if (own.report.found && !pictures.empty() &&
            !same_picture(modes[pictures.front().modes.front()].reference, *named) &&
            pictures.front().match > own_match)
            own.report.notes.push_back(
                "the card of " + modes[pictures.front().modes.front()].name.mode +
                " matches a little better (" + figure(pictures.front().match) + " against " +
                figure(own_match) + ")");
        return own;
    }
    std::string file_note;
    if (const std::optional<CardName> card = card_in_texts(capture)) {
        if (const std::optional<Reference> reference = draw(*card)) {
            Measured own = measure_card(capture, plane, *reference, levels);
            own.report.mode_from = "file";
            if (own.report.found && own.report.match >= sure)
                return own;
            file_note = "the file names the card of " + reference->mode_name + ", which " +
                        (own.report.found ? "matches it only " + figure(own.report.match)
                                          : std::string("is not found in it")) +
                        ": every mode was tried";
        }
    }
    std::vector<Mode> modes = drawn(names, draw);
    std::vector<Picture> pictures = searched(capture, plane, modes, levels);
    const bool any = !pictures.empty() && pictures.front().measured.report.found;
    const double best = any ? pictures.front().match : 0;
    // A card of a size of its own shows in its middle much of a listed mode's card. Where no
    // listed mode is sure and the capture is not 4:3, a card of the capture's shape is tried
    // too, at most 1920 pixels wide or high: the layout follows the shape alone.
    const double shape = double(capture.width) / capture.height;
    if (best < sure && std::fabs(shape / (4.0 / 3.0) - 1) > 0.01) {
        const double fit = std::min(1.0, 1920.0 / std::max(capture.width, capture.height));
        const CardName own_size{"VGA", "", static_cast<int>(std::lround(capture.width * fit)),
                                static_cast<int>(std::lround(capture.height * fit))};
        if (const std::optional<Reference> reference = draw(own_size)) {
            const Measured own = measure_card(capture, plane, *reference, false);
            if (own.report.found && own.report.match - best > wrong_words_margin) {
                Measured none;
                none.report.reason =
                    "no listed mode's card fits the picture" +
                    (any ? " (the best, " + modes[pictures.front().modes.front()].name.mode +
                               ", matches " + figure(best) + ")"
                         : std::string()) +
                    "; a card of the capture's shape matches " + figure(own.report.match) +
                    ": measure it with --size " + std::to_string(own_size.width) + "x" +
                    std::to_string(own_size.height) + " (or the size it was drawn at)";
                return none;
            }
        }
    }
    if (!any) {
        Measured none;
        none.report.reason = "no listed mode's card is found in the picture; a card drawn at a "
                             "size of its own is measured with --size WIDTHxHEIGHT";
        return none;
    }
    Measured measured = best_of(pictures, modes);
    if (!file_note.empty())
        measured.report.notes.insert(measured.report.notes.begin(), file_note);
    return measured;
}

} // namespace measure
