// The report's two forms, the text and the JSON object, written from one list of fields: a
// report of known numbers in both, and the list's own consistency.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/measure/report.h"
#include "platform/measure/report_fields.h"
#include "support/case_names.h"

namespace {

using test_support::PrintTo;

// Numbers of every kind: a crop, a grating not measured, uneven scaling, the levels.
measure::Report known_report() {
    // Fields not set here keep the defaults of Report, and the expected texts show some of them,
    // such as a crop of 0 at the top and right. plain_report starts from this report too, so a
    // number changed here changes the expected strings of both.
    measure::Report r;
    r.found = true;
    r.driver = "EGA";
    r.mode = "EGAHI";
    r.width = 640;
    r.height = 350;
    r.capture_width = 1024;
    r.capture_height = 768;
    // The eighths are exact in binary, so two decimals meet true ties, which go to the even digit:
    // 1023.125 is written 1023.12 and 767.875 is written 767.88. The JSON has three decimals and
    // keeps both whole.
    r.left = 1.25;
    r.top = -0.5;
    r.right = 1023.125;
    r.bottom = 767.875;
    r.scale_x = 1.5957;
    r.scale_y = 2.19643;
    r.aspect_shown = 1.3321;
    r.aspect_intended = 4.0 / 3.0;
    // This agrees with the two aspects above it: 1.3321 / 1.33333 is 0.999075, which is 0.0925 %
    // short. The text has it as -0.09 and the JSON as -0.092.
    r.aspect_error_percent = -0.0925;
    r.crop_left = 3;
    r.crop_bottom = 12;
    r.linearity_x_percent = 0.0184;
    r.linearity_y_percent = 0.5004;
    // The -1 marks a grating that was not measured. It is expected as a dash in the text, null in
    // the JSON and an empty CSV value, so it can't be read as a contrast of zero.
    r.sharpness = {0.95, 0.9, -1, 0.4, 0.6, 0.85, 0.96};
    r.resolved = 3;
    r.cycles = {2, 3, 4, 5, 4, 3, 2};
    r.uniform_x = true;
    // The flag picks the wording and worst_y gives the figure: 1.25 is a tie at one decimal, so
    // the text reads "uneven (1.2 pixel) down". Across, the flag is true and worst_x appears in
    // the JSON alone.
    r.uniform_y = false;
    r.worst_x = 0.04;
    r.worst_y = 1.25;
    r.max_delta_e = 3.456;
    r.mean_delta_e = 1.234;
    r.has_levels = true;
    // Only the first and last channels are set. The middle one shows the defaults in the expected
    // output: gain 1, offset 0 and gamma 1.
    r.levels.gain[0] = 0.98765;
    r.levels.gain[2] = 1.01234;
    r.levels.offset[0] = -1.5;
    r.levels.offset[2] = 2.25;
    r.levels.gamma[0] = 0.95;
    r.levels.gamma[2] = 1.05;
    // At one decimal 0.55 becomes 0.6, while 0.25 is an exact tie and becomes 0.2. The JSON's two
    // decimals show both unrounded.
    r.levels_max_delta_e = 0.55;
    r.levels_mean_delta_e = 0.25;
    // "search" gives the heading its words "the best of every mode"; with "words", as in
    // plain_report, the heading stops after the size.
    r.mode_from = "search";
    r.equal_modes = {"VGAMED"};
    r.match = 0.9712;
    r.has_runner_up = true;
    r.runner_up_mode = "EGA64HI";
    r.runner_up_match = 0.4123;
    r.zones_x_percent[0] = 0.25;
    r.zones_x_percent[1] = -0.125;
    // NaN stands for a third without a figure: a dash in the text and null in the JSON, which has
    // no NaN of its own. The thirds down are left at their default and are written as 0.00.
    r.zones_x_percent[2] = std::numeric_limits<double>::quiet_NaN();
    r.has_geometry = true;
    r.geometry.rotation_degrees = -0.7012;
    r.geometry.trapezoid_top_bottom_percent = 1.2;
    r.geometry.trapezoid_left_right_percent = -0.3;
    r.geometry.bow_top_percent = 0.65;
    r.geometry.bow_bottom_percent = 0.64;
    r.geometry.bow_left_percent = -0.4;
    r.geometry.bow_right_percent = 0.41;
    // An exact zero checks the sign as well: the text's signed figures write it as +0.00, the JSON
    // as plain 0.000.
    r.geometry.parallelogram_degrees = 0.0;
    r.geometry.centre_x_percent = 0.1;
    r.geometry.centre_y_percent = -0.2;
    r.geometry.width_percent = 91.44;
    r.geometry.height_percent = 90.61;
    r.period_mode = {5.318, 3.545, 2.659, 2.127, 2.659, 3.545, 5.318};
    // Each period here is the one above it times scale_x, for example 5.318 * 1.5957 = 8.486. The
    // text rounds these to one decimal (8.5) and the JSON to two (8.49).
    r.period_capture = {8.486, 5.657, 4.243, 3.394, 4.243, 5.657, 8.486};
    r.contrast_after_levels = true;
    // This is the capture period of the second grating, the one of 3 cycles, and so goes with
    // resolved = 3 above.
    r.resolved_capture_pixels = 5.657;
    r.notes = {"the left edge lies outside the capture", "a second note"};
    return r;
}
// No crop, no grating resolved, no levels.
measure::Report plain_report() {
    // Whatever isn't overwritten below stays as in known_report, so the parts switched off still
    // hold numbers. The expected output therefore shows that the flags decide what is written, not
    // the values behind them.
    measure::Report r = known_report();
    r.crop_left = r.crop_bottom = 0;
    // With no error the text still carries a sign, +0.00 %.
    r.aspect_error_percent = 0.0;
    // All seven lie below the contrast of 0.5 that counts as resolved, in keeping with resolved =
    // 0, for which the text says "not even 2 resolved".
    r.sharpness = {0.1, 0.05, 0.01, 0.0, 0.01, 0.05, 0.1};
    r.resolved = 0;
    // worst_y is still 1.25 from known_report. The text says "uniform down" by the flag alone,
    // while the JSON goes on writing 1.250.
    r.uniform_y = true;
    r.has_levels = false;
    r.mode_from = "words";
    r.equal_modes.clear();
    // The runner-up's name and match are still stored, but its line and its JSON member are both
    // left out.
    r.has_runner_up = false;
    // Unlike the runner-up, missing geometry is stated: one line in the text says it was not
    // measured, and the JSON keeps the key with null.
    r.has_geometry = false;
    r.contrast_after_levels = false;
    r.resolved_capture_pixels = std::numeric_limits<double>::quiet_NaN();
    r.notes.clear();
    return r;
}

measure::Report not_found() {
    measure::Report r;
    r.reason = "the picture is \"blank\"\x01";
    return r;
}

struct FormsCase {
    const char* name;
    // A function and not a report, so the table holds only pointers and each report is built when
    // its case runs.
    measure::Report (*report)();
    const char* text;
    const char* json;
};

// clang-format off
const FormsCase forms_cases[] = {
    {"known", known_report,
        "Card of EGAHI (EGA, 640x350), the best of every mode; drawn alike by VGAMED\n"
        "  match      0.97 of the card's structure explained by the capture (0 to 1)\n"
        "  runner-up  EGA64HI, match 0.41\n"
        "  picture    left 1.25, top -0.50, right 1023.12, bottom 767.88 (capture pixels)\n"
        "  scale      1.5957 across, 2.1964 down (capture pixels per mode pixel)\n"
        "  aspect     1.3321 shown, 1.3333 intended: -0.09 %\n"
        "  crop       3 left, 0 top, 0 right, 12 bottom (mode pixels missing)\n"
        "  rotation   -0.70 degrees (positive counter-clockwise)\n"
        "  trapezoid  +1.20 % top to bottom, -0.30 % left to right (opposite edges' difference over their mean; a camera off the screen's axis adds its own)\n"
        "  bow        top +0.65 %, bottom +0.64 %, left -0.40 %, right +0.41 % (of each edge's length, + outwards)\n"
        "  skew       +0.00 degrees, the parallelogram (positive when the top leans right)\n"
        "  centre     +0.10 % across, -0.20 % down from the middle of the capture\n"
        "  size       91.4 % across, 90.6 % down of the capture\n"
        "  linearity  0.018 % across, 0.500 % down (grid lines off the straight fit, with the geometry taken out)\n"
        "             by thirds +0.25 -0.12 - % across, +0.00 +0.00 +0.00 % down (their lines' spacing against the whole)\n"
        "  sharpness  0.95 0.90 - 0.40 0.60 0.85 0.96  (stripe contrast of the gratings 2 3 4 5 4 3 2, Michelson, after the levels)\n"
        "             periods 5.32/8.5 3.54/5.7 2.66/4.2 2.13/3.4 2.66/4.2 3.54/5.7 5.32/8.5 (mode pixels/capture pixels)\n"
        "             resolved up to 3: a contrast of 0.5 or more on every grating down to 5.7 capture pixels a cycle\n"
        "  scaling    uniform across, uneven (1.2 pixel) down\n"
        "  colour     delta E 2000 3.5 at most, 1.2 on average\n"
        "  levels     gain 0.988 1.000 1.012, offset -1.5 0.0 2.2, gamma 0.95 1.00 1.05\n"
        "             after them delta E 0.6 at most, 0.2 on average\n"
        "  note       the left edge lies outside the capture\n"
        "  note       a second note\n",
        "{\n"
        "  \"found\": true,\n"
        "  \"mode\": {\"driver\": \"EGA\", \"mode\": \"EGAHI\", \"width\": 640, \"height\": 350, \"from\": \"search\", \"equal\": [\"VGAMED\"]},\n"
        "  \"match\": 0.971,\n"
        "  \"runner_up\": {\"mode\": \"EGA64HI\", \"match\": 0.412},\n"
        "  \"picture\": {\"left\": 1.250, \"top\": -0.500, \"right\": 1023.125, \"bottom\": 767.875},\n"
        "  \"scale\": {\"x\": 1.59570, \"y\": 2.19643},\n"
        "  \"aspect\": {\"shown\": 1.33210, \"intended\": 1.33333, \"error_percent\": -0.092},\n"
        "  \"crop\": {\"left\": 3, \"top\": 0, \"right\": 0, \"bottom\": 12},\n"
        "  \"geometry\": {\"rotation_degrees\": -0.701, \"trapezoid\": {\"top_bottom_percent\": 1.20, \"left_right_percent\": -0.30}, \"bow\": {\"top_percent\": 0.65, \"bottom_percent\": 0.64, \"left_percent\": -0.40, \"right_percent\": 0.41}, \"parallelogram_degrees\": 0.000, \"centre\": {\"x_percent\": 0.10, \"y_percent\": -0.20}, \"size\": {\"width_percent\": 91.44, \"height_percent\": 90.61}},\n"
        "  \"linearity\": {\"x_percent\": 0.018, \"y_percent\": 0.500, \"zones_x_percent\": [0.25, -0.12, null], \"zones_y_percent\": [0.00, 0.00, 0.00]},\n"
        "  \"sharpness\": {\"fields\": [0.950, 0.900, null, 0.400, 0.600, 0.850, 0.960], "
        "\"periods\": [{\"mode_pixels\": 5.32, \"capture_pixels\": 8.49}, "
        "{\"mode_pixels\": 3.54, \"capture_pixels\": 5.66}, {\"mode_pixels\": 2.66, "
        "\"capture_pixels\": 4.24}, {\"mode_pixels\": 2.13, \"capture_pixels\": 3.39}, "
        "{\"mode_pixels\": 2.66, \"capture_pixels\": 4.24}, {\"mode_pixels\": 3.54, "
        "\"capture_pixels\": 5.66}, {\"mode_pixels\": 5.32, \"capture_pixels\": 8.49}], "
        "\"resolved\": 3, \"resolved_capture_pixels_per_cycle\": 5.66},\n"
        "  \"uniform_scaling\": {\"x\": true, \"y\": false, \"worst_x\": 0.040, \"worst_y\": 1.250},\n"
        "  \"colour\": {\"max_delta_e\": 3.46, \"mean_delta_e\": 1.23, \"levels\": {\"gain\": [0.9877, 1.0000, 1.0123], \"offset\": [-1.50, 0.00, 2.25], \"gamma\": [0.950, 1.000, 1.050], \"max_delta_e\": 0.55, \"mean_delta_e\": 0.25}},\n"
        "  \"notes\": [\"the left edge lies outside the capture\", \"a second note\"]\n"
        "}\n"},
    {"plain", plain_report,
        "Card of EGAHI (EGA, 640x350)\n"
        "  match      0.97 of the card's structure explained by the capture (0 to 1)\n"
        "  picture    left 1.25, top -0.50, right 1023.12, bottom 767.88 (capture pixels)\n"
        "  scale      1.5957 across, 2.1964 down (capture pixels per mode pixel)\n"
        "  aspect     1.3321 shown, 1.3333 intended: +0.00 %\n"
        "  crop       none: the whole screen is in the capture\n"
        "  geometry   not measured: too little of the grid's lines is seen to follow them\n"
        "  linearity  0.018 % across, 0.500 % down (grid lines off the straight fit, with the geometry taken out)\n"
        "             by thirds +0.25 -0.12 - % across, +0.00 +0.00 +0.00 % down (their lines' spacing against the whole)\n"
        "  sharpness  0.10 0.05 0.01 0.00 0.01 0.05 0.10  (stripe contrast of the gratings 2 3 4 5 4 3 2, Michelson, the levels not fitted)\n"
        "             periods 5.32/8.5 3.54/5.7 2.66/4.2 2.13/3.4 2.66/4.2 3.54/5.7 5.32/8.5 (mode pixels/capture pixels)\n"
        "             not even 2 resolved (contrast below 0.5)\n"
        "  scaling    uniform across, uniform down\n"
        "  colour     delta E 2000 3.5 at most, 1.2 on average\n",
        "{\n"
        "  \"found\": true,\n"
        "  \"mode\": {\"driver\": \"EGA\", \"mode\": \"EGAHI\", \"width\": 640, \"height\": 350, \"from\": \"words\", \"equal\": []},\n"
        "  \"match\": 0.971,\n"
        "  \"picture\": {\"left\": 1.250, \"top\": -0.500, \"right\": 1023.125, \"bottom\": 767.875},\n"
        "  \"scale\": {\"x\": 1.59570, \"y\": 2.19643},\n"
        "  \"aspect\": {\"shown\": 1.33210, \"intended\": 1.33333, \"error_percent\": 0.000},\n"
        "  \"crop\": {\"left\": 0, \"top\": 0, \"right\": 0, \"bottom\": 0},\n"
        "  \"geometry\": null,\n"
        "  \"linearity\": {\"x_percent\": 0.018, \"y_percent\": 0.500, \"zones_x_percent\": [0.25, -0.12, null], \"zones_y_percent\": [0.00, 0.00, 0.00]},\n"
        "  \"sharpness\": {\"fields\": [0.100, 0.050, 0.010, 0.000, 0.010, 0.050, 0.100], "
        "\"periods\": [{\"mode_pixels\": 5.32, \"capture_pixels\": 8.49}, "
        "{\"mode_pixels\": 3.54, \"capture_pixels\": 5.66}, "
        "{\"mode_pixels\": 2.66, \"capture_pixels\": 4.24}, "
        "{\"mode_pixels\": 2.13, \"capture_pixels\": 3.39}, "
        "{\"mode_pixels\": 2.66, \"capture_pixels\": 4.24}, "
        "{\"mode_pixels\": 3.54, \"capture_pixels\": 5.66}, "
        "{\"mode_pixels\": 5.32, \"capture_pixels\": 8.49}], "
        "\"resolved\": 0, \"resolved_capture_pixels_per_cycle\": null},\n"
        "  \"uniform_scaling\": {\"x\": true, \"y\": true, \"worst_x\": 0.040, \"worst_y\": 1.250},\n"
        "  \"colour\": {\"max_delta_e\": 3.46, \"mean_delta_e\": 1.23}\n"
        "}\n"},
    {"not_found", not_found,
        "No card found: the picture is \"blank\"\\001.\n",
        "{\"found\": false, \"reason\": \"the picture is \\\"blank\\\"\\u0001\"}\n"},
};
// clang-format on

class ReportForms : public testing::TestWithParam<FormsCase> {};

TEST_P(ReportForms, TextAndJsonAreWrittenAsScriptsReadThem) {
    const measure::Report report = GetParam().report();
    // The whole string is compared, so spacing, the order of the lines and the last newline all
    // count. A change to a section's wording or decimals has to be made in forms_cases too.
    EXPECT_EQ(measure::report_text(report), GetParam().text);
    EXPECT_EQ(measure::report_json(report), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(Reports, ReportForms, testing::ValuesIn(forms_cases),
                         test_support::case_name);

// Every name in braces in a section's line is a field of that section, and every field that
// the JSON leaves out is named in the line: no field is written in neither form.
TEST(ReportFields, EveryLineNamesOnlyItsOwnFields) {
    // Kept across the whole loop, so that a key used by two sections is caught: insert then
    // returns false in its second member.
    std::set<std::string> sections;
    for (const measure::report_fields::Section& section : measure::report_fields::sections()) {
        EXPECT_TRUE(sections.insert(section.key).second) << section.key;
        // Made afresh for each section, so two sections may each have a field of the same key.
        std::set<std::string> keys, named;
        for (const measure::report_fields::Field& field : section.fields)
            EXPECT_TRUE(keys.insert(field.key).second) << section.key << "." << field.key;
        // A section may have no line. The null pointer is replaced because a std::string can't be
        // built from one; the empty text has no braces, so such a section passes only if all its
        // fields are in the JSON.
        const std::string line = section.line != nullptr ? section.line : "";
        for (size_t open = line.find('{'); open != std::string::npos;
             open = line.find('{', open + 1)) {
            const size_t close = line.find('}', open);
            // This has to stop the test: with no closing brace the length taken below would be
            // worked out from npos.
            ASSERT_NE(close, std::string::npos) << section.key;
            // The name without its braces: for "{match}" open is 0 and close is 6, so 5 characters
            // are taken from position 1.
            const std::string key = line.substr(open + 1, close - open - 1);
            EXPECT_TRUE(keys.count(key)) << section.key << " names " << key;
            named.insert(key);
        }
        for (const measure::report_fields::Field& field : section.fields) {
            if (!field.in_json) {
                EXPECT_TRUE(named.count(field.key)) << section.key << "." << field.key;
            }
        }
    }
}

} // namespace

namespace {

// Whatever bytes the reason quotes (a file name is any bytes but the slash and NUL), the JSON
// parses: a byte that is not UTF-8 becomes U+FFFD, control characters are escaped, C1 and DEL
// among them, and UTF-8 text is kept.
TEST(ReportJson, StaysJsonWhateverTheReasonQuotes) {
    // In the third case \xc3 lacks its second byte and gives one U+FFFD, and the bracket after it
    // is kept. The overlong \xc0\xaf gives two and the surrogate \xed\xa0\x80 three, one for each
    // byte. In the last, a lone \x9b is a bad byte, but \xc2\x9b is valid UTF-8 for the control
    // character U+009B and is escaped as such.
    const std::pair<std::string, std::string> cases[] = {
        {"cannot open \xff.png", "cannot open \\ufffd.png"},
        {"\xc3\xa9\xe2\x82\xac", "\xc3\xa9\xe2\x82\xac"},
        {"\xc3(\xc0\xaf\xed\xa0\x80", "\\ufffd(\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd"},
        {"\x9b[2J\xc2\x9b\xc2\x80\x7f\x1b", "\\ufffd[2J\\u009b\\u0080\\u007f\\u001b"},
    };
    for (const auto& [reason, escaped] : cases) {
        measure::Report report;
        report.reason = reason;
        EXPECT_EQ(measure::report_json(report),
                  "{\"found\": false, \"reason\": \"" + escaped + "\"}\n")
            << escaped;
    }
}

// RFC 4180's fields of one line: quoted ones with their doubled quotes undone.
std::vector<std::string> csv_fields(const std::string& line) {
    // Starts with one empty field, so a line has one field more than it has separating commas:
    // "a," gives "a" and an empty one.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // Looks ahead before taking a quote as the closing one. A doubled quote adds one quote
            // and steps over the second, so "a ""b""" in quotes reads as a "b".
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"')
                fields.back() += line[++i];
            else if (c == '"')
                quoted = false;
            else
                fields.back() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            // Reached only outside quotes; a comma inside them was added to the field above.
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// The lines of a CSV text, each ended by CR LF.
std::vector<std::string> csv_lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find("\r\n", at);
        // Not an ASSERT, since those can only be used in functions that return void. The break
        // below ends the loop instead; without it npos + 2 would wrap round to 1 and the text
        // would be read again.
        EXPECT_NE(end, std::string::npos) << "a line without CR LF";
        if (end == std::string::npos)
            break;
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// Every report, found or not, has the same columns under the same header, the header named
// by the sections' keys, and a value with a comma or a quote quoted.
TEST(ReportCsv, EveryReportLinesUpUnderOneHeader) {
    measure::Report odd = not_found();
    // Holds both characters that force quoting, so reading it back through csv_fields checks the
    // quoting and the doubling together.
    odd.reason = "a \"quoted\", comma-holding reason";
    std::string header;
    for (const measure::Report& report : {known_report(), plain_report(), odd}) {
        const std::vector<std::string> lines =
            csv_lines(measure::report_csv(report, "dir/capture, one.png", true));
        // Exactly the header and one row, which makes the two indexes below valid.
        ASSERT_EQ(lines.size(), 2u);
        if (header.empty())
            header = lines[0];
        EXPECT_EQ(lines[0], header);
        const std::vector<std::string> names = csv_fields(lines[0]);
        const std::vector<std::string> values = csv_fields(lines[1]);
        // Stops here on a mismatch, because value_of finds a place in names and uses it in values.
        ASSERT_EQ(values.size(), names.size());
        EXPECT_EQ(values[0], "dir/capture, one.png");
        EXPECT_EQ(values[1], report.found ? "true" : "false");
        // The first three columns are the capture's path, found and the reason. A found report
        // sets no reason, so an empty value is expected for it.
        EXPECT_EQ(values[2], report.reason);
        const auto value_of = [&](const std::string& name) {
            for (size_t i = 0; i < names.size(); ++i)
                if (names[i] == name)
                    return values[i];
            // Fails outright, as the empty string returned next would otherwise pass for an empty
            // value where one is expected.
            ADD_FAILURE() << "no column " << name;
            return std::string();
        };
        if (report.found) {
            EXPECT_EQ(value_of("mode.mode"), "EGAHI");
            EXPECT_EQ(value_of("picture.left"), "1.250");
            // Columns count from 1, so fields.3 is sharpness[2]: the unmeasured -1 of known_report
            // gives an empty value, the 0.01 of plain_report gives 0.010.
            EXPECT_EQ(value_of("sharpness.fields.3"), report.sharpness[2] < 0 ? "" : "0.010");
        } else {
            // The column is still there for a report without a card, only empty, which keeps the
            // rows aligned.
            EXPECT_EQ(value_of("mode.mode"), "");
        }
    }
    // All three reports gave this same header, so the columns looked for below exist even where a
    // report has no geometry, levels or runner-up. periods.7 and gamma.3 are the last of their
    // lists.
    const std::vector<std::string> names = csv_fields(header);
    for (const char* name :
         {"match", "runner_up.mode", "geometry.rotation_degrees", "geometry.bow.top_percent",
          "sharpness.periods.7.capture_pixels", "colour.levels.gamma.3", "notes", "mode.equal"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    // Without the header, the line alone.
    EXPECT_EQ(measure::report_csv(plain_report(), "x.png", false),
              measure::report_csv(plain_report(), "x.png", true).substr(header.size() + 2));
}

} // namespace
