// The report's fields, in the order both of its forms write them. The JSON object has one
// member per section, holding the section's fields; the text has the section's line, in which
// each field is named in braces ("{left}") where its value goes. A field added here is in the
// JSON at once and in the text where its section's line names it.
#pragma once

#include <string>
#include <vector>

#include "platform/measure/report.h"

namespace measure::report_fields {

// A field's value: words, a whole number, a number with decimals, a truth, or a list of
// numbers in which NaN marks one not measured.
struct Value {
    enum class Kind { words, whole, number, truth, numbers };
    Kind kind = Kind::number;
    std::string words;
    double number = 0;
    bool truth = false;
    std::vector<double> numbers;
};

// One field: its key (its name in its section's JSON object and in its text line), its value,
// the decimals of a number in each form, and the text's own words for the value where they
// are more than the number (nullptr for the number as it is).
struct Field {
    const char* key;
    Value (*value)(const Report&);
    int json_decimals;
    int text_decimals;
    std::string (*text)(const Report&) = nullptr;
    bool in_json = true; // false: the text's alone
};

struct Section {
    const char* key;  // the JSON member
    const char* line; // the text line, or lines
    std::vector<Field> fields;
    // The text line when every field is 0; nullptr for the line as it is.
    const char* line_when_zero = nullptr;
    // Whether the report holds the section; nullptr for always.
    bool (*shown)(const Report&) = nullptr;
    bool nested = false; // in the JSON, the last member of the section before it
};

const std::vector<Section>& sections();

// A number with the decimals given, "null" when it is not finite, and never "-0".
std::string number(double value, int decimals);

} // namespace measure::report_fields
