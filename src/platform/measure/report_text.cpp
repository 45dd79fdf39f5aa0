// The report as text for a person: one line a section, with the fields' values put in where
// the line names them.
#include <cmath>
#include <string>

#include "platform/measure/report.h"
#include "platform/measure/report_fields.h"
#include "platform/terminal/printable.h"

namespace measure {

namespace {

using report_fields::Field;
using report_fields::Section;
using report_fields::Value;

// A field's own text function takes precedence; otherwise the kind of its value picks the format,
// and text_decimals matters only for the number and numbers kinds.
std::string text_of(const Field& field, const Report& report) {
    if (field.text != nullptr)
        return field.text(report);
    const Value value = field.value(report);
    switch (value.kind) {
    case Value::Kind::words:
        return value.words;
    case Value::Kind::whole:
        return std::to_string(static_cast<long long>(value.number));
    case Value::Kind::number:
        return report_fields::number(value.number, field.text_decimals);
    case Value::Kind::truth:
        return value.truth ? "yes" : "no";
    case Value::Kind::word_list: {
        std::string text;
        for (const std::string& word : value.word_list) {
            // The separator depends on the text so far, not on the position, so empty words at the
            // front leave no stray comma.
            text += text.empty() ? "" : ", ";
            text += word;
        }
        return text;
    }
    // Both kinds leave the switch for the join below, which reads value.numbers: 1, NaN and 2 come
    // out as 1, - and 2 with spaces between.
    case Value::Kind::numbers:
    case Value::Kind::records:
        break;
    }
    std::string text;
    for (const double n : value.numbers)
        text += (text.empty() ? "" : " ") +
                (std::isnan(n) ? std::string("-") : report_fields::number(n, field.text_decimals));
    return text;
}

// Words, truths and lists count as non-zero whatever they hold, and so does a NaN; a section
// without fields counts as all zero.
bool all_zero(const Section& section, const Report& report) {
    for (const Field& field : section.fields) {
        const Value value = field.value(report);
        if ((value.kind != Value::Kind::whole && value.kind != Value::Kind::number) ||
            value.number != 0)
            return false;
    }
    return true;
}

// The section's line with each "{key}" replaced by that field's text.
std::string line_of(const Section& section, const Report& report) {
    if (section.line_when_zero != nullptr && all_zero(section, report))
        return section.line_when_zero;
    const std::string line = section.line;
    std::string text;
    size_t at = 0;
    // at is the first character of line not yet copied. In "a {x} b", open is 2 and close is 4, so
    // the key is "x" and at becomes 5. The search runs over line, not text, so braces inside an
    // inserted value are left alone.
    for (size_t open; (open = line.find('{', at)) != std::string::npos;) {
        const size_t close = line.find('}', open);
        // An unclosed brace ends the search with at unmoved, so the return below appends the rest
        // as written.
        if (close == std::string::npos)
            break;
        const std::string key = line.substr(open + 1, close - open - 1);
        text += line.substr(at, open - at);
        at = close + 1;
        bool named = false;
        for (const Field& field : section.fields)
            if (key == field.key) {
                text += text_of(field, report);
                named = true;
                break;
            }
        // A key that no field has stays in the line, braces included.
        if (!named)
            text += line.substr(open, at - open);
    }
    return text + line.substr(at);
}

} // namespace

std::string report_text(const Report& report) {
    if (!report.found)
        return (report.other_card ? "Not the card named: " : "No card found: ") +
               terminal::printable(report.reason) + ".\n"; // quotes the path
    std::string text;
    for (const Section& section : report_fields::sections()) {
        if (!report_fields::in_report(section, report)) {
            // Said where the section's parents are there to say it.
            if (section.when_not_shown != nullptr &&
                (section.parent == nullptr ||
                 report_fields::in_report(*report_fields::section_named(section.parent), report)))
                text += section.when_not_shown(report) + "\n";
            continue;
        }
        // A section without a line adds nothing, not even an empty row.
        if (section.line != nullptr)
            text += line_of(section, report) + "\n";
    }
    return text;
}

} // namespace measure
