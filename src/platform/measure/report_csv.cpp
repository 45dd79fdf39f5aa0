// The report as comma-separated values for a spreadsheet: a column for each value of each
// field, named by the keys of its sections and its own, the lists' values numbered from 1.
#include <cmath>
#include <string>
#include <vector>

#include "platform/measure/report.h"
#include "platform/measure/report_fields.h"

namespace measure {

namespace {

using report_fields::Field;
using report_fields::Section;
using report_fields::Value;

// RFC 4180: quoted where a value holds a comma, a double quote or a line break.
std::string quoted(const std::string& value) {
    // A plain value goes out as it is. The quotes are needed because a spreadsheet would take a
    // bare comma as the end of a cell and a bare line break as the end of the row.
    if (value.find_first_of(",\"\r\n") == std::string::npos)
        return value;
    std::string out(1, '"');
    for (const char c : value) {
        // An inner quote is written twice: 5" tube becomes "5"" tube".
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

// The keys of a section and of the sections it sits in, outermost first: "geometry.bow".
std::string path_of(const Section& section) {
    std::string path;
    // The recursion climbs one parent at a time and ends at a section without one, whose key
    // stands first.
    if (section.parent != nullptr)
        if (const Section* parent = report_fields::section_named(section.parent))
            path = path_of(*parent) + ".";
    return path + section.key;
}

// A field's columns' names.
std::vector<std::string> columns_of(const Section& section, const Field& field) {
    // A single section has one field and adds no key for it: geometry.rotation_degrees, not the
    // same word twice.
    const std::string name = section.single ? path_of(section) : path_of(section) + "." + field.key;
    if (field.columns == 0)
        return {name};
    std::vector<std::string> names;
    // An empty report is enough here, since only the kind and the record keys are read, and
    // neither depends on what a report holds.
    const Value value = field.value(Report{});
    for (int i = 1; i <= field.columns; ++i) {
        if (value.kind != Value::Kind::records) {
            names.push_back(name + "." + std::to_string(i));
            continue;
        }
        // A record takes one column per key, in the order of its numbers: 7 records of 2 keys give
        // 14 names, from sharpness.periods.1.mode_pixels on.
        for (const char* key : value.record_keys)
            names.push_back(name + "." + std::to_string(i) + "." + key);
    }
    return names;
}

// A value that is not finite leaves its cell empty, where report_fields::number would write
// "null".
std::string number_of(double value, int decimals) {
    return std::isfinite(value) ? report_fields::number(value, decimals) : "";
}

// A field's values, as many as its columns.
std::vector<std::string> values_of(const Field& field, const Report& report) {
    const Value value = field.value(report);
    switch (value.kind) {
    case Value::Kind::words:
        return {value.words};
    case Value::Kind::whole:
        return {std::to_string(static_cast<long long>(value.number))};
    case Value::Kind::number:
        return {number_of(value.number, field.json_decimals)};
    case Value::Kind::truth:
        return {value.truth ? "true" : "false"};
    case Value::Kind::word_list: {
        std::string joined;
        for (const std::string& word : value.word_list) {
            joined += joined.empty() ? "" : "; ";
            joined += word;
        }
        return {joined};
    }
    case Value::Kind::numbers:
    case Value::Kind::records:
        break;
    }
    const size_t per = value.kind == Value::Kind::records ? value.record_keys.size() : 1;
    std::vector<std::string> values;
    // The count follows the field's columns, not the list's length, and so matches columns_of:
    // five contrasts in seven columns leave two empty cells at the end.
    for (size_t i = 0; i < static_cast<size_t>(field.columns) * per; ++i)
        values.push_back(i < value.numbers.size() ? number_of(value.numbers[i], field.json_decimals)
                                                  : "");
    return values;
}

std::string line_of(const std::vector<std::string>& cells) {
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
        line += i ? "," : "";
        line += quoted(cells[i]);
    }
    line += "\r\n";
    return line;
}

} // namespace

std::string report_csv(const Report& report, const std::string& capture, bool header) {
    std::vector<std::string> names = {"capture", "found", "reason"};
    std::vector<std::string> cells = {capture, report.found ? "true" : "false", report.reason};
    for (const Section& section : report_fields::sections()) {
        const bool held = report.found && report_fields::in_report(section, report);
        for (const Field& field : section.fields) {
            // This also keeps out the grating cycles, a list with no columns set, for which
            // columns_of would give one name and values_of no cell.
            if (!field.in_json)
                continue;
            const std::vector<std::string> columns = columns_of(section, field);
            names.insert(names.end(), columns.begin(), columns.end());
            if (held) {
                const std::vector<std::string> values = values_of(field, report);
                cells.insert(cells.end(), values.begin(), values.end());
            } else {
                // As many empty cells as names keep the later columns in place.
                cells.insert(cells.end(), columns.size(), "");
            }
        }
    }
    return (header ? line_of(names) : "") + line_of(cells);
}

} // namespace measure
