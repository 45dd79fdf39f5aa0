#include "platform/measure/report_fields.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace measure::report_fields {

namespace {

Value words(const std::string& text) {
    return {Value::Kind::words, text, 0, false, {}};
}
Value whole(int value) {
    return {Value::Kind::whole, {}, double(value), false, {}};
}
Value decimal(double value) {
    return {Value::Kind::number, {}, value, false, {}};
}
Value truth(bool value) {
    return {Value::Kind::truth, {}, 0, value, {}};
}
Value numbers(std::vector<double> values) {
    return {Value::Kind::numbers, {}, 0, false, std::move(values)};
}
Value triple(const double values[3]) {
    return numbers({values[0], values[1], values[2]});
}

// A grating's contrast, not measured where it is negative.
Value contrasts(const std::vector<double>& sharpness) {
    std::vector<double> values;
    for (const double c : sharpness)
        values.push_back(c < 0 ? std::numeric_limits<double>::quiet_NaN() : c);
    return numbers(values);
}

Value cycle_numbers(const std::vector<int>& cycles) {
    return numbers(std::vector<double>(cycles.begin(), cycles.end()));
}

std::string signed_percent(const Report& r) {
    return (r.aspect_error_percent >= 0 ? "+" : "") + number(r.aspect_error_percent, 2);
}

// The coarsest grating's cycle number, which a capture that resolves nothing fails at.
int coarsest(const Report& r) {
    int n = 0;
    for (const int c : r.cycles)
        n = n == 0 || c < n ? c : n;
    return n;
}

std::string resolved_words(const Report& r) {
    return r.resolved ? " resolved up to " + std::to_string(r.resolved)
                      : " not even " + std::to_string(coarsest(r)) + " resolved";
}

std::string uniform_words(bool uniform, double worst) {
    return uniform ? std::string("uniform") : "uneven (" + number(worst, 1) + " pixel)";
}

using R = const Report&;

// clang-format off
const std::vector<Section> all_sections = {
    {"mode", "Card of {mode} ({driver}, {width}x{height})", {
        {"driver",        [](R r) { return words(r.driver); },                0, 0},
        {"mode",          [](R r) { return words(r.mode); },                  0, 0},
        {"width",         [](R r) { return whole(r.width); },                 0, 0},
        {"height",        [](R r) { return whole(r.height); },                0, 0}}},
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
    {"linearity", "  linearity  {x_percent} % across, {y_percent} % down (grid lines off the straight fit)", {
        {"x_percent",     [](R r) { return decimal(r.linearity_x_percent); }, 3, 3},
        {"y_percent",     [](R r) { return decimal(r.linearity_y_percent); }, 3, 3}}},
    {"sharpness", "  sharpness  {fields}  (stripe contrast of the gratings {cycles});{resolved}", {
        {"fields",        [](R r) { return contrasts(r.sharpness); },         3, 2},
        {"cycles",        [](R r) { return cycle_numbers(r.cycles); },        0, 0, nullptr, false},
        {"resolved",      [](R r) { return whole(r.resolved); },              0, 0, resolved_words}}},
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
        {"gain",          [](R r) { return triple(r.levels.gain); },          4, 3},
        {"offset",        [](R r) { return triple(r.levels.offset); },        2, 1},
        {"gamma",         [](R r) { return triple(r.levels.gamma); },         3, 2},
        {"max_delta_e",   [](R r) { return decimal(r.levels_max_delta_e); },  2, 1},
        {"mean_delta_e",  [](R r) { return decimal(r.levels_mean_delta_e); }, 2, 1}},
        nullptr, [](R r) { return r.has_levels; }, true},
};
// clang-format on

} // namespace

const std::vector<Section>& sections() {
    return all_sections;
}

std::string number(double value, int decimals) {
    if (!std::isfinite(value))
        return "null";
    char text[64];
    std::snprintf(text, sizeof(text), "%.*f", decimals, value);
    if (std::string(text) == "-0" ||
        std::string(text).find_first_not_of("-0.") == std::string::npos)
        std::snprintf(text, sizeof(text), "%.*f", decimals, 0.0);
    return text;
}

} // namespace measure::report_fields
