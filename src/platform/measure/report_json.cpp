// The report as one JSON object for scripts: "found", then one member a section, holding the
// section's fields and the sections inside it.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/measure/report.h"
#include "platform/measure/report_fields.h"
#include "platform/terminal/printable.h"

namespace measure {

namespace {

using report_fields::Field;
using report_fields::Section;
using report_fields::Value;

// text as a JSON string. JSON holds Unicode text, so a byte that is not part of well-formed
// UTF-8 (a file name in another encoding) becomes U+FFFD, the replacement character, and the
// output always parses; control characters, C1 among them and DEL, are written as escapes.
std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const size_t length = terminal::utf8_sequence_length(text, at);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (length == 0) {
            out += "\\ufffd";
        } else if (byte < 0x20 || byte == 0x7F || terminal::is_c1_control(text, at, length)) {
            // A C1 control is U+0080 to U+009F: its second byte is its code.
            const unsigned code = length == 1 ? byte : static_cast<unsigned char>(text[at + 1]);
            char escape[8];
            std::snprintf(escape, sizeof(escape), "\\u%04x", code);
            out += escape;
        } else {
            out.append(text, at, length);
        }
        at += length == 0 ? 1 : length;
    }
    return out + "\"";
}

std::string json_of(const Field& field, const Report& report) {
    const Value value = field.value(report);
    switch (value.kind) {
    case Value::Kind::words:
        return json_string(value.words);
    case Value::Kind::whole:
        return std::to_string(static_cast<long long>(value.number));
    case Value::Kind::number:
        return report_fields::number(value.number, field.json_decimals);
    case Value::Kind::truth:
        return value.truth ? "true" : "false";
    case Value::Kind::word_list: {
        std::string list;
        for (const std::string& word : value.word_list) {
            if (!list.empty())
                list += ", ";
            list += json_string(word);
        }
        return "[" + list + "]";
    }
    case Value::Kind::records: {
        std::string list;
        const size_t keys = value.record_keys.size();
        for (size_t i = 0; keys > 0 && i + keys <= value.numbers.size(); i += keys) {
            list += list.empty() ? "{" : ", {";
            for (size_t k = 0; k < keys; ++k) {
                list += k ? ", \"" : "\"";
                list += value.record_keys[k];
                list += "\": " + report_fields::number(value.numbers[i + k], field.json_decimals);
            }
            list += "}";
        }
        return "[" + list + "]";
    }
    case Value::Kind::numbers:
        break;
    }
    std::string list;
    for (const double n : value.numbers) {
        if (!list.empty())
            list += ", ";
        list += report_fields::number(n, field.json_decimals);
    }
    return "[" + list + "]";
}

// The section as one member of the object it sits in: "key": {...}, "key": value for a section
// of one field, "key": null where it is said not to be measured; empty when it is left out.
std::string member_of(const Section& section, const Report& report);

// The members of the section's object: its fields, then the sections inside it.
std::string members_of(const Section& section, const Report& report) {
    std::string members;
    for (const Field& field : section.fields)
        if (field.in_json) {
            members += members.empty() ? "\"" : ", \"";
            members += field.key;
            members += "\": " + json_of(field, report);
        }
    for (const Section& inner : report_fields::sections()) {
        if (inner.parent == nullptr || section.key != std::string(inner.parent))
            continue;
        const std::string member = member_of(inner, report);
        if (member.empty())
            continue;
        if (!members.empty())
            members += ", ";
        members += member;
    }
    return members;
}

std::string member_of(const Section& section, const Report& report) {
    if (!report_fields::in_report(section, report))
        return section.when_not_shown != nullptr ? "\"" + std::string(section.key) + "\": null"
                                                 : "";
    if (section.single && !section.fields.empty())
        return "\"" + std::string(section.fields.front().key) +
               "\": " + json_of(section.fields.front(), report);
    return "\"" + std::string(section.key) + "\": {" + members_of(section, report) + "}";
}

} // namespace

std::string report_json(const Report& report) {
    if (!report.found)
        return "{\"found\": false, \"reason\": " + json_string(report.reason) + "}\n";
    std::string json = "{\n  \"found\": true";
    for (const Section& section : report_fields::sections()) {
        if (section.parent != nullptr)
            continue;
        const std::string member = member_of(section, report);
        if (!member.empty())
            json += ",\n  " + member;
    }
    return json + "\n}\n";
}

} // namespace measure
