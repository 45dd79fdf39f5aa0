// The report's fields, in the order its three forms write them. The JSON object has one member
// per section, holding the section's fields (a section may sit inside another's object, or
// put its one field straight into the object it sits in); the text has the section's line, in
// which each field is named in braces ("{left}") where its value goes; the CSV has one column
// per value, named by the sections' and the field's keys ("geometry.bow.top_percent", a list's
// values numbered from 1), whether or not one report holds it, so that the lines of a series
// of captures line up under one header. A field added here is in the JSON and the CSV at once and
// in the text where its section's line names it.
#pragma once

#include <string>
#include <vector>

#include "platform/measure/report.h"

namespace measure::report_fields {

// A field's value: words, a whole number, a number with decimals, a truth, a list of numbers
// in which NaN marks one not measured, a list of words, or a list of records of numbers (each
// of record_keys.size() numbers, one after the other in numbers).
struct Value {
    enum class Kind { words, whole, number, truth, numbers, word_list, records };
    Kind kind = Kind::number;
    std::string words;
    double number = 0;
    bool truth = false;
    std::vector<double> numbers;
    std::vector<std::string> word_list;
    std::vector<const char*> record_keys;
};

// One field: its key (its name in its section's JSON object, its CSV column and its text
// line), its value, the decimals of a number in each form, and the text's own words for the
// value where they are more than the number (nullptr for the number as it is).
struct Field {
    const char* key;
    Value (*value)(const Report&);
    int json_decimals;
    int text_decimals;
    std::string (*text)(const Report&) = nullptr;
    bool in_json = true; // false: the text's alone
    // The CSV's columns for a list of numbers or of records, whatever one report holds; a list
    // of words is one column, its words joined by "; ".
    int columns = 0;
};

struct Section {
    const char* key;  // the JSON member
    const char* line; // the text line, or lines; nullptr for none
    std::vector<Field> fields;
    // The text line when every field is 0; nullptr for the line as it is.
    const char* line_when_zero = nullptr;
    // Whether the report holds the section; nullptr for always.
    bool (*shown)(const Report&) = nullptr;
    // The key of the section whose JSON object holds this one, or nullptr for the report's.
    const char* parent = nullptr;
    // The section's one field straight in the object it sits in, "key": value, not an object.
    bool single = false;
    // Where the section is not shown: the text's line instead, and null in the JSON; nullptr
    // to leave both out.
    std::string (*when_not_shown)(const Report&) = nullptr;
};

const std::vector<Section>& sections();

// A number with the decimals given, "null" when it is not finite, and never "-0".
std::string number(double value, int decimals);

// The section of that key; nullptr when there is none.
const Section* section_named(const std::string& key);

// Whether a section is in a report: shown, and its parents too.
bool in_report(const Section& section, const Report& report);

} // namespace measure::report_fields
