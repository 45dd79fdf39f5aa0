/*
 * Holds the table of sections and fields from which a report is written, with the functions that
 * turn a report into values and into words. A writer walks sections() in table order, asks
 * in_report whether a section applies, and calls each field's function to get a Value, whose kind
 * says which of its members to read. Values keep their full precision, and number() rounds them
 * when they are written. The functions for the text's own words get only the report, so they set
 * their own decimals. The table is constant, and nothing here changes a report.
 */
#include "platform/measure/report_fields.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

namespace measure::report_fields {

namespace {

// This and the helpers below each set the kind together with the one member that belongs to it.
// The other members keep their defaults, so a reader has to switch on the kind first.
Value words(const std::string& text) {
    Value v;
    v.kind = Value::Kind::words;
    v.words = text;
    return v;
}
// The whole number travels in the double, which holds a 32-bit int exactly. The kind tells the
// writers to cast it back and write it without decimals.
Value whole(int value) {
    Value v;
    v.kind = Value::Kind::whole;
    v.number = value;
    return v;
}
// No rounding here: the field's decimals apply later, so a match of 0.98765 with 3 decimals is
// written as 0.988.
Value decimal(double value) {
    Value v;
    v.kind = Value::Kind::number;
    v.number = value;
    return v;
}
Value truth(bool value) {
    Value v;
    v.kind = Value::Kind::truth;
    v.truth = value;
    return v;
}
// Taken by value and moved, so that a list built for the call is not copied again.
Value numbers(std::vector<double> values) {
    Value v;
    v.kind = Value::Kind::numbers;
    v.numbers = std::move(values);
    return v;
}
// The language treats this parameter as a plain pointer and does not check the 3, so the caller
// has to pass at least three numbers. Fields that use this have 3 columns in the table, one for
// each number.
Value triple(const double values[3]) {
    return numbers({values[0], values[1], values[2]});
}
Value word_list(const std::vector<std::string>& list) {
    Value v;
    v.kind = Value::Kind::word_list;
    v.word_list = list;
    return v;
}

// A grating's contrast, not measured where it is negative.
Value contrasts(const std::vector<double>& sharpness) {
    // NaN keeps the place of a field that was not measured, so the later ones stay under their own
    // gratings: 0.82, -1, 0 becomes 0.82, NaN, 0. A contrast of 0 counts as measured. The JSON
    // then shows null and the CSV an empty cell.
    std::vector<double> values;
    for (const double c : sharpness)
        values.push_back(c < 0 ? std::numeric_limits<double>::quiet_NaN() : c);
    return numbers(values);
}

// The cycles become doubles because a Value has only one kind of number list.
Value cycle_numbers(const std::vector<int>& cycles) {
    return numbers(std::vector<double>(cycles.begin(), cycles.end()));
}

// Each grating's period, in mode pixels and in capture pixels.
Value periods(const Report& r) {
    Value v;
    v.kind = Value::Kind::records;
    // The keys are set even when there are no periods, because the CSV takes its column names from
    // an empty report.
    v.record_keys = {"mode_pixels", "capture_pixels"};
    // The shorter list sets the end, so that no record is left with only one of its two numbers.
    for (size_t i = 0; i < r.period_mode.size() && i < r.period_capture.size(); ++i) {
        // The two numbers go in the order of record_keys, since only their position ties a number
        // to its key.
        v.numbers.push_back(r.period_mode[i]);
        v.numbers.push_back(r.period_capture[i]);
    }
    return v;
}

// The sign is chosen after rounding, so that a tiny negative value does not look like a real one:
// with 2 decimals, 1.234 gives +1.23, -1.5 gives -1.50 and -0.004 gives +0.00. NaN compares false
// with 0 and its text is not made of zeros, so it stays "null" without a sign.
std::string signed_number(double value, int decimals) {
    const std::string text = number(value, decimals);
    return (value >= 0 || text.find_first_not_of("-0.") == std::string::npos ? "+" : "") +
           (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos ? text.substr(1)
                                                                                 : text);
}

// The 2 repeats the field's text decimals in the table, which this function cannot see; change the
// two together.
std::string signed_percent(const Report& r) {
    return signed_number(r.aspect_error_percent, 2);
}

// A list of numbers with their signs, "-" where one is not measured.
std::string signed_list(const double* values, int count, int decimals) {
    // A missing number still takes its place in the row: 1.2, NaN, -0.5 with 2 decimals gives
    // "+1.20 - -0.50". The test comes before signed_number, which would write "null".
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += i ? " " : "";
        text += std::isfinite(values[i]) ? signed_number(values[i], decimals) : "-";
    }
    return text;
}

// The coarsest grating's cycle number, which a capture that resolves nothing fails at.
int coarsest(const Report& r) {
    int n = 0;
    // Here 0 stands for none seen yet, so the first cycle is always taken and later ones only when
    // smaller: 12, 4, 8 leaves 12, then 4, then 4. With no cycles the result is 0.
    for (const int c : r.cycles)
        n = n == 0 || c < n ? c : n;
    return n;
}

// The threshold is written from resolved_contrast, so the words follow the constant when it
// changes.
std::string resolved_words(const Report& r) {
    const std::string threshold = number(resolved_contrast, 1);
    // This case has to come first: when nothing is resolved there is no cycle width in capture
    // pixels, and the sentence below would print "null" for it.
    if (r.resolved == 0)
        return "not even " + std::to_string(coarsest(r)) + " resolved (contrast below " +
               threshold + ")";
    // With 6 resolved at 4.5 capture pixels, this reads "resolved up to 6: a contrast of 0.5 or
    // more on every grating down to 4.5 capture pixels a cycle".
    return "resolved up to " + std::to_string(r.resolved) + ": a contrast of " + threshold +
           " or more on every grating down to " + number(r.resolved_capture_pixels, 1) +
           " capture pixels a cycle";
}

std::string period_words(const Report& r) {
    std::string text;
    // Ends at the shorter list, as periods does, so the text and the other forms show the same
    // pairs. Periods of 2 and 4 mode pixels, seen as 6.1 and 12.3, give "2.00/6.1 4.00/12.3".
    for (size_t i = 0; i < r.period_mode.size() && i < r.period_capture.size(); ++i) {
        text += i ? " " : "";
        text += number(r.period_mode[i], 2) + "/" + number(r.period_capture[i], 1);
    }
    return text;
}

// The worst error shows only when the scaling is uneven, as in "uneven (1.0 pixel)". The table
// also has it as a field of its own, so the JSON and the CSV hold it either way.
std::string uniform_words(bool uniform, double worst) {
    return uniform ? std::string("uniform") : "uneven (" + number(worst, 1) + " pixel)";
}

// The result follows the closing bracket of the card's line directly, which is why it brings its
// own comma. Any other origin, "words" among them, adds nothing.
std::string from_words(const Report& r) {
    if (r.mode_from == "file")
        return ", as the file names it";
    if (r.mode_from == "search")
        return ", the best of every mode";
    return "";
}

// Follows from_words on the same line and so brings its own semicolon; without equal modes the
// line simply ends there.
std::string equal_words(const Report& r) {
    if (r.equal_modes.empty())
        return "";
    std::string text = "; drawn alike by";
    for (size_t i = 0; i < r.equal_modes.size(); ++i) {
        // The first name is tested before the last, so a list of one gets no "and". Three names A,
        // B and C give " A, B and C", and two give " A and B".
        text += i == 0 ? " " : i + 1 == r.equal_modes.size() ? " and " : ", ";
        text += r.equal_modes[i];
    }
    return text;
}

std::string notes_words(const Report& r) {
    std::string text;
    for (size_t i = 0; i < r.notes.size(); ++i) {
        // The first note stands after the label in the section's line. Each later one starts a new
        // line with the same label and spacing, which have to stay equal to those in the table for
        // the notes to line up.
        text += i ? "\n  note       " : "";
        text += r.notes[i];
    }
    return text;
}

// The report goes unused but has to be a parameter, because when_not_shown points to a function
// that takes one. Having this function set is also what makes the JSON write "geometry": null; the
// sections inside geometry have none and are left out.
std::string geometry_missing(const Report&) {
    return "  geometry   not measured: too little of the grid's lines is seen to follow them";
}

using R = const Report&;

// Set on the geometry section alone. Rotation, trapezoid, bow and the others inside it name no
// condition of their own and get this one through their parent in in_report.
bool has_geometry(R r) {
    return r.has_geometry;
}

// clang-format off
const std::vector<Section> all_sections = {
    {"mode", "Card of {mode} ({driver}, {width}x{height}){from}{equal}", {
        {"driver",        [](R r) { return words(r.driver); },                0, 0},
        {"mode",          [](R r) { return words(r.mode); },                  0, 0},
        {"width",         [](R r) { return whole(r.width); },                 0, 0},
        {"height",        [](R r) { return whole(r.height); },                0, 0},
        {"from",          [](R r) { return words(r.mode_from); },             0, 0, from_words},
        {"equal",         [](R r) { return word_list(r.equal_modes); },       0, 0, equal_words}}},
    {"match", "  match      {match} of the card's structure explained by the capture (0 to 1)", {
        {"match",         [](R r) { return decimal(r.match); },               3, 2}},
        nullptr, nullptr, nullptr, true},
    {"runner_up", "  runner-up  {mode}, match {match}", {
        {"mode",          [](R r) { return words(r.runner_up_mode); },        0, 0},
        {"match",         [](R r) { return decimal(r.runner_up_match); },     3, 2}},
        nullptr, [](R r) { return r.has_runner_up; }},
    {"picture", "  picture    left {left}, top {top}, right {right}, bottom {bottom} (capture pixels)", {
        {"left",          [](R r) { return decimal(r.left); },                3, 2},
        {"top",           [](R r) { return decimal(r.top); },                 3, 2},
        {"right",         [](R r) { return decimal(r.right); },               3, 2},
        {"bottom",        [](R r) { return decimal(r.bottom); },              3, 2}}},
    {"scale", "  scale      {x} across, {y} down (capture pixels per mode pixel)", {
        {"x",             [](R r) { return decimal(r.scale_x); },             5, 4},
        {"y",             [](R r) { return decimal(r.scale_y); },             5, 4}}},
    {"aspect", "  aspect     {shown} shown, {intended} intended: {error_percent} %", {
        {"shown",         [](R r) { return decimal(r.aspect_shown); },        5, 4},
        {"intended",      [](R r) { return decimal(r.aspect_intended); },     5, 4},
        {"error_percent", [](R r) { return decimal(r.aspect_error_percent); }, 3, 2, signed_percent}}},
    {"crop", "  crop       {left} left, {top} top, {right} right, {bottom} bottom (mode pixels missing)", {
        {"left",          [](R r) { return whole(r.crop_left); },             0, 0},
        {"top",           [](R r) { return whole(r.crop_top); },              0, 0},
        {"right",         [](R r) { return whole(r.crop_right); },            0, 0},
        {"bottom",        [](R r) { return whole(r.crop_bottom); },           0, 0}},
        "  crop       none: the whole screen is in the capture"},
    {"geometry", nullptr, {}, nullptr, has_geometry, nullptr, false, geometry_missing},
    {"rotation_degrees", "  rotation   {rotation_degrees} degrees (positive counter-clockwise)", {
        {"rotation_degrees", [](R r) { return decimal(r.geometry.rotation_degrees); }, 3, 2,
                          [](R r) { return signed_number(r.geometry.rotation_degrees, 2); }}},
        nullptr, nullptr, "geometry", true},
    {"trapezoid", "  trapezoid  {top_bottom_percent} % top to bottom, {left_right_percent} % left to right (opposite edges' difference over their mean; a camera off the screen's axis adds its own)", {
        {"top_bottom_percent", [](R r) { return decimal(r.geometry.trapezoid_top_bottom_percent); }, 2, 2,
                          [](R r) { return signed_number(r.geometry.trapezoid_top_bottom_percent, 2); }},
        {"left_right_percent", [](R r) { return decimal(r.geometry.trapezoid_left_right_percent); }, 2, 2,
                          [](R r) { return signed_number(r.geometry.trapezoid_left_right_percent, 2); }}},
        nullptr, nullptr, "geometry"},
    {"bow", "  bow        top {top_percent} %, bottom {bottom_percent} %, left {left_percent} %, right {right_percent} % (of each edge's length, + outwards)", {
        {"top_percent",    [](R r) { return decimal(r.geometry.bow_top_percent); },    2, 2,
                          [](R r) { return signed_number(r.geometry.bow_top_percent, 2); }},
        {"bottom_percent", [](R r) { return decimal(r.geometry.bow_bottom_percent); }, 2, 2,
                          [](R r) { return signed_number(r.geometry.bow_bottom_percent, 2); }},
        {"left_percent",   [](R r) { return decimal(r.geometry.bow_left_percent); },   2, 2,
                          [](R r) { return signed_number(r.geometry.bow_left_percent, 2); }},
        {"right_percent",  [](R r) { return decimal(r.geometry.bow_right_percent); },  2, 2,
                          [](R r) { return signed_number(r.geometry.bow_right_percent, 2); }}},
        nullptr, nullptr, "geometry"},
    {"parallelogram_degrees", "  skew       {parallelogram_degrees} degrees, the parallelogram (positive when the top leans right)", {
        {"parallelogram_degrees", [](R r) { return decimal(r.geometry.parallelogram_degrees); }, 3, 2,
                          [](R r) { return signed_number(r.geometry.parallelogram_degrees, 2); }}},
        nullptr, nullptr, "geometry", true},
    {"centre", "  centre     {x_percent} % across, {y_percent} % down from the middle of the {of}", {
        {"x_percent",     [](R r) { return decimal(r.geometry.centre_x_percent); }, 2, 2,
                          [](R r) { return signed_number(r.geometry.centre_x_percent, 2); }},
        {"y_percent",     [](R r) { return decimal(r.geometry.centre_y_percent); }, 2, 2,
                          [](R r) { return signed_number(r.geometry.centre_y_percent, 2); }},
        {"of",            [](R r) { return words(r.size_of); },                0, 0, nullptr, false}},
        nullptr, nullptr, "geometry"},
    {"size", "  size       {width_percent} % across, {height_percent} % down of the {of}", {
        {"width_percent", [](R r) { return decimal(r.geometry.width_percent); }, 2, 1},
        {"height_percent",[](R r) { return decimal(r.geometry.height_percent); }, 2, 1},
        {"of",            [](R r) { return words(r.size_of); },                0, 0, nullptr, false}},
        nullptr, nullptr, "geometry"},
    {"linearity", "  linearity  {x_percent} % across, {y_percent} % down (grid lines off the straight fit, with the geometry taken out)\n"
                  "             by thirds {zones_x_percent} % across, {zones_y_percent} % down (their lines' spacing against the whole)", {
        {"x_percent",     [](R r) { return decimal(r.linearity_x_percent); }, 3, 3},
        {"y_percent",     [](R r) { return decimal(r.linearity_y_percent); }, 3, 3},
        {"zones_x_percent", [](R r) { return triple(r.zones_x_percent); },    2, 2,
                          [](R r) { return signed_list(r.zones_x_percent, 3, 2); }, true, 3},
        {"zones_y_percent", [](R r) { return triple(r.zones_y_percent); },    2, 2,
                          [](R r) { return signed_list(r.zones_y_percent, 3, 2); }, true, 3}}},
    {"sharpness", "  sharpness  {fields}  (stripe contrast of the gratings {cycles}, Michelson{levels})\n"
                  "             periods {periods} (mode pixels/capture pixels)\n"
                  "             {resolved}", {
        {"fields",        [](R r) { return contrasts(r.sharpness); },         3, 2, nullptr, true, 7},
        {"cycles",        [](R r) { return cycle_numbers(r.cycles); },        0, 0, nullptr, false},
        {"levels",        [](R r) { return truth(r.contrast_after_levels); }, 0, 0,
                          [](R r) { return std::string(r.contrast_after_levels ? ", after the levels" : ", the levels not fitted"); }, false},
        {"periods",       periods,                                            2, 2, period_words, true, 7},
        {"resolved",      [](R r) { return whole(r.resolved); },              0, 0, resolved_words},
        {"resolved_capture_pixels_per_cycle", [](R r) { return decimal(r.resolved_capture_pixels); }, 2, 1}}},
    {"uniform_scaling", "  scaling    {x} across, {y} down", {
        {"x",             [](R r) { return truth(r.uniform_x); },             0, 0,
                          [](R r) { return uniform_words(r.uniform_x, r.worst_x); }},
        {"y",             [](R r) { return truth(r.uniform_y); },             0, 0,
                          [](R r) { return uniform_words(r.uniform_y, r.worst_y); }},
        {"worst_x",       [](R r) { return decimal(r.worst_x); },             3, 1},
        {"worst_y",       [](R r) { return decimal(r.worst_y); },             3, 1}}},
    {"colour", "  colour     delta E 2000 {max_delta_e} at most, {mean_delta_e} on average", {
        {"max_delta_e",   [](R r) { return decimal(r.max_delta_e); },         2, 1},
        {"mean_delta_e",  [](R r) { return decimal(r.mean_delta_e); },        2, 1}}},
    {"levels", "  levels     gain {gain}, offset {offset}, gamma {gamma}\n"
               "             after them delta E {max_delta_e} at most, {mean_delta_e} on average", {
        {"gain",          [](R r) { return triple(r.levels.gain); },          4, 3, nullptr, true, 3},
        {"offset",        [](R r) { return triple(r.levels.offset); },        2, 1, nullptr, true, 3},
        {"gamma",         [](R r) { return triple(r.levels.gamma); },         3, 2, nullptr, true, 3},
        {"max_delta_e",   [](R r) { return decimal(r.levels_max_delta_e); },  2, 1},
        {"mean_delta_e",  [](R r) { return decimal(r.levels_mean_delta_e); }, 2, 1}},
        nullptr, [](R r) { return r.has_levels; }, "colour"},
    {"notes", "  note       {notes}", {
        {"notes",         [](R r) { return word_list(r.notes); },             0, 0, notes_words}},
        nullptr, [](R r) { return !r.notes.empty(); }, nullptr, true},
};
// clang-format on

} // namespace

// The reference, and pointers to the sections, stay good until the program ends. The table is
// filled during static initialisation, so code that runs before main in another source file may
// find it not yet built.
const std::vector<Section>& sections() {
    return all_sections;
}

// The key is compared as text, since one side is a std::string, and not as a pointer. The first
// match is returned, so two sections must not share a key: a parent is found by its key alone.
const Section* section_named(const std::string& key) {
    for (const Section& section : all_sections)
        if (section.key == key)
            return &section;
    return nullptr;
}

bool in_report(const Section& section, const Report& report) {
    // Goes from the section up through its parents and stops at the first condition that fails.
    // For "bow" without a measured geometry, bow itself has no condition, its parent's gives
    // false, and so bow is out. Parents must not form a ring, or the walk would not end.
    for (const Section* s = &section; s != nullptr;
         s = s->parent ? section_named(s->parent) : nullptr)
        if (s->shown != nullptr && !s->shown(report))
            return false;
    return true;
}

std::string number(double value, int decimals) {
    // "null" is what JSON has in place of NaN and infinity, which it cannot write as numbers. The
    // CSV and signed_list test for these before they call this.
    if (!std::isfinite(value))
        return "null";
    char text[64];
    std::snprintf(text, sizeof(text), "%.*f", decimals, value);
    // Rounding can leave a minus sign on a zero: -0.004 with 2 decimals prints as "-0.00". Text
    // made only of minus, zeros and point is therefore printed again from 0.0, with the same
    // decimals, as "0.00". A value such as -0.006 prints as "-0.01", has another digit, and keeps
    // its sign.
    if (std::string(text) == "-0" ||
        std::string(text).find_first_not_of("-0.") == std::string::npos)
        std::snprintf(text, sizeof(text), "%.*f", decimals, 0.0);
    return text;
}

} // namespace measure::report_fields
