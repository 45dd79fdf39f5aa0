/*
 * Turns keystroke text into a vector of 16-bit key codes in one left-to-right pass. Ordinary bytes
 * go through the byte lookup, while a bracketed name is lowered and searched for in a constant
 * table. The first bad name ends the pass, and the codes gathered so far are dropped with it. The
 * help text is written out separately from the table, so a new key has to be added to both.
 */
#include "platform/command_line/key_script.h"

#include <cctype>

#include "platform/run/key_codes.h"

namespace command_line {

namespace {

namespace key_codes = run::key_codes;

struct NamedKey {
    // Must be lower case, because the parser lowers the typed name before comparing; an entry with
    // a capital would never match.
    std::string_view name;
    uint16_t code;
};

// Not constexpr only for the code of '<', which comes from the byte table; the table is filled
// before main, as every entry is a constant or a lookup in a constant table.
// clang-format off
const NamedKey named_keys[] = {
    {"enter",     key_codes::enter},
    {"esc",       key_codes::escape},
    {"tab",       key_codes::tab},
    {"backspace", key_codes::backspace},
    {"space",     key_codes::space},
    {"up",        key_codes::up},
    {"down",      key_codes::down},
    {"left",      key_codes::left},
    {"right",     key_codes::right},
    {"home",      key_codes::home},
    {"end",       key_codes::end},
    {"pgup",      key_codes::page_up},
    {"pgdn",      key_codes::page_down},
    {"ins",       key_codes::insert},
    {"del",       key_codes::del},
    {"lt",        key_codes::code_for_byte('<')},
    {"f1",        key_codes::function_key(1)},
    {"f2",        key_codes::function_key(2)},
    {"f3",        key_codes::function_key(3)},
    {"f4",        key_codes::function_key(4)},
    {"f5",        key_codes::function_key(5)},
    {"f6",        key_codes::function_key(6)},
    {"f7",        key_codes::function_key(7)},
    {"f8",        key_codes::function_key(8)},
    {"f9",        key_codes::function_key(9)},
    {"f10",       key_codes::function_key(10)},
    {"f11",       key_codes::function_key(11)},
    {"f12",       key_codes::function_key(12)},
};
// clang-format on

} // namespace

// Empty text gives an empty vector, not nullopt. `error` is written only on failure, so its
// content means nothing after success.
std::optional<std::vector<uint16_t>> parse_key_script(std::string_view text, std::string& error) {
    std::vector<uint16_t> codes;
    std::size_t position = 0;
    while (position < text.size()) {
        const char c = text[position];
        if (c != '<') {
            // A '>' outside a name lands here too and is an ordinary keystroke. The cast keeps
            // bytes above 127 from turning negative where char is signed.
            codes.push_back(key_codes::code_for_byte(static_cast<uint8_t>(c)));
            ++position;
            continue;
        }
        const std::size_t close = text.find('>', position + 1);
        if (close == std::string_view::npos) {
            // Positions in messages count bytes from 1: in "2<Up" the name is reported at
            // character 2.
            error = "unterminated key name \"" + std::string(text.substr(position)) +
                    "\" at character " + std::to_string(position + 1) +
                    " (a name ends with '>'; write <lt> for a literal '<')";
            return std::nullopt;
        }
        // In "2<Enter>" position is 1 and close is 7, so the name is the 5 characters from index
        // 2. "<>" gives an empty name, which the table lacks, so it is refused as unknown.
        const std::string_view name = text.substr(position + 1, close - position - 1);
        std::string lower(name);
        for (char& letter : lower)
            letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
        const NamedKey* found = nullptr;
        for (const NamedKey& key : named_keys)
            if (key.name == lower)
                found = &key;
        if (found == nullptr) {
            // Quotes the name as typed, not the lowered copy.
            error = "unknown key name <" + std::string(name) + "> at character " +
                    std::to_string(position + 1) + " (write <lt> for a literal '<')";
            return std::nullopt;
        }
        codes.push_back(found->code);
        // Steps past the '>', which would otherwise be read as a keystroke of its own.
        position = close + 1;
    }
    return codes;
}

const char* key_script_help() {
    return "Each character of the key script is one keystroke. Keys without a character of\n"
           "their own are written as names in angle brackets, in any case:\n"
           "  <Enter> <Esc> <Tab> <Backspace> <Space>\n"
           "  <Up> <Down> <Left> <Right> <Home> <End> <PgUp> <PgDn> <Ins> <Del>\n"
           "  <F1> .. <F12>\n"
           "and <lt> is a literal '<'. Example: --keys '2<Enter><Down><Esc>'\n";
}

} // namespace command_line
