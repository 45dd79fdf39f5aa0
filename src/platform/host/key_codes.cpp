#include "platform/host/key_codes.h"

#include <array>
#include <cctype>

namespace host::key_codes {

namespace {

constexpr uint8_t escape_byte = 0x1B;
constexpr std::size_t longest_sequence = 32;

// One key of the US layout that gives a printable character: the character without Shift,
// the character with Shift, and the key's scan code.
struct PrintableKey {
    char plain;
    char shifted;
    uint8_t scan_code;
};

// clang-format off
constexpr PrintableKey printable_keys[] = {
    // The top row.
    {'`',  '~', 0x29},
    {'1',  '!', 0x02},
    {'2',  '@', 0x03},
    {'3',  '#', 0x04},
    {'4',  '$', 0x05},
    {'5',  '%', 0x06},
    {'6',  '^', 0x07},
    {'7',  '&', 0x08},
    {'8',  '*', 0x09},
    {'9',  '(', 0x0A},
    {'0',  ')', 0x0B},
    {'-',  '_', 0x0C},
    {'=',  '+', 0x0D},
    // The Q row.
    {'q',  'Q', 0x10},
    {'w',  'W', 0x11},
    {'e',  'E', 0x12},
    {'r',  'R', 0x13},
    {'t',  'T', 0x14},
    {'y',  'Y', 0x15},
    {'u',  'U', 0x16},
    {'i',  'I', 0x17},
    {'o',  'O', 0x18},
    {'p',  'P', 0x19},
    {'[',  '{', 0x1A},
    {']',  '}', 0x1B},
    // The A row.
    {'a',  'A', 0x1E},
    {'s',  'S', 0x1F},
    {'d',  'D', 0x20},
    {'f',  'F', 0x21},
    {'g',  'G', 0x22},
    {'h',  'H', 0x23},
    {'j',  'J', 0x24},
    {'k',  'K', 0x25},
    {'l',  'L', 0x26},
    {';',  ':', 0x27},
    {'\'', '"', 0x28},
    {'\\', '|', 0x2B},
    // The Z row.
    {'z',  'Z', 0x2C},
    {'x',  'X', 0x2D},
    {'c',  'C', 0x2E},
    {'v',  'V', 0x2F},
    {'b',  'B', 0x30},
    {'n',  'N', 0x31},
    {'m',  'M', 0x32},
    {',',  '<', 0x33},
    {'.',  '>', 0x34},
    {'/',  '?', 0x35},
    // The space bar.
    {' ',  ' ', 0x39},
};
// clang-format on

// The code of every byte, worked out once from the rules in the header.
constexpr std::array<uint16_t, 256> make_byte_codes() {
    std::array<uint16_t, 256> codes{};
    for (int byte = 0; byte < 256; ++byte)
        codes[byte] = static_cast<uint16_t>(byte);
    for (const PrintableKey& key : printable_keys) {
        const auto scan = static_cast<uint16_t>(key.scan_code << 8);
        codes[static_cast<uint8_t>(key.plain)] = scan | static_cast<uint8_t>(key.plain);
        codes[static_cast<uint8_t>(key.shifted)] = scan | static_cast<uint8_t>(key.shifted);
        // Ctrl with a letter gives the letter's number in the alphabet, 1..26.
        if (key.plain >= 'a' && key.plain <= 'z') {
            const int control = key.plain - 'a' + 1;
            codes[control] = static_cast<uint16_t>(scan | control);
        }
    }
    // Ctrl-H, Ctrl-I, Ctrl-J, Ctrl-M and Ctrl-[ are the bytes of these keys, which win.
    codes[8] = backspace;
    codes[9] = tab;
    codes[10] = enter;
    codes[13] = enter;
    codes[escape_byte] = escape;
    codes[127] = backspace;
    return codes;
}

constexpr std::array<uint16_t, 256> byte_codes = make_byte_codes();

// clang-format off
constexpr uint16_t function_keys[12] = {
    0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00, // F1..F5
    0x4000, 0x4100, 0x4200, 0x4300, 0x4400, // F6..F10
    f11,    f12,
};
// clang-format on

struct NamedKey {
    std::string_view name;
    uint16_t code;
};

// clang-format off
constexpr NamedKey named_keys[] = {
    {"enter",     enter},
    {"esc",       escape},
    {"tab",       tab},
    {"backspace", backspace},
    {"space",     space},
    {"up",        up},
    {"down",      down},
    {"left",      left},
    {"right",     right},
    {"home",      home},
    {"end",       end},
    {"pgup",      page_up},
    {"pgdn",      page_down},
    {"ins",       insert},
    {"del",       del},
    {"lt",        byte_codes['<']},
    {"f1",        function_keys[0]},
    {"f2",        function_keys[1]},
    {"f3",        function_keys[2]},
    {"f4",        function_keys[3]},
    {"f5",        function_keys[4]},
    {"f6",        function_keys[5]},
    {"f7",        function_keys[6]},
    {"f8",        function_keys[7]},
    {"f9",        function_keys[8]},
    {"f10",       function_keys[9]},
    {"f11",       function_keys[10]},
    {"f12",       function_keys[11]},
};

// The letter that ends a CSI or SS3 sequence without a number of its own.
struct FinalLetter {
    char letter;
    uint16_t code;
};
constexpr FinalLetter final_letters[] = {
    {'A', up},
    {'B', down},
    {'C', right},
    {'D', left},
    {'H', home},
    {'F', end},
    {'P', function_keys[0]},
    {'Q', function_keys[1]},
    {'R', function_keys[2]},
    {'S', function_keys[3]},
};

// The number of a CSI n~ sequence.
struct TildeNumber {
    int number;
    uint16_t code;
};
constexpr TildeNumber tilde_numbers[] = {
    {1,  home},
    {2,  insert},
    {3,  del},
    {4,  end},
    {5,  page_up},
    {6,  page_down},
    {7,  home},   // rxvt
    {8,  end},    // rxvt
    {11, function_keys[0]},
    {12, function_keys[1]},
    {13, function_keys[2]},
    {14, function_keys[3]},
    {15, function_keys[4]},
    {17, function_keys[5]},
    {18, function_keys[6]},
    {19, function_keys[7]},
    {20, function_keys[8]},
    {21, function_keys[9]},
    {23, function_keys[10]},
    {24, function_keys[11]},
};
// clang-format on

bool is_parameter(uint8_t byte) {
    return byte >= 0x30 && byte <= 0x3F;
}
bool is_intermediate(uint8_t byte) {
    return byte >= 0x20 && byte <= 0x2F;
}
bool is_final(uint8_t byte) {
    return byte >= 0x40 && byte <= 0x7E;
}

SequenceMatch take(std::size_t length, uint16_t code) {
    return {code == 0 ? SequenceStatus::ignored : SequenceStatus::key, length, code};
}

uint16_t code_for_final_letter(uint8_t letter) {
    for (const FinalLetter& entry : final_letters)
        if (static_cast<uint8_t>(entry.letter) == letter)
            return entry.code;
    return 0;
}

uint16_t code_for_tilde_number(int number) {
    for (const TildeNumber& entry : tilde_numbers)
        if (entry.number == number)
            return entry.code;
    return 0;
}

// The parameters of a sequence as written by cursor and function keys: digits and ';' only
// (a private marker such as '<' or '?' means a report or a mouse event, not a key). Returns
// the first number, 0 when there is none, or -1 when the parameters are of another kind.
int first_parameter(std::string_view parameters) {
    int number = 0;
    bool in_first = true;
    for (char c : parameters) {
        if (c == ';') {
            in_first = false;
        } else if (c >= '0' && c <= '9') {
            if (in_first && number < 1000)
                number = number * 10 + (c - '0');
        } else {
            return -1;
        }
    }
    return number;
}

// bytes starts with ESC and a sequence introducer ('[' or 'O'): reads the parameter and
// intermediate bytes up to the final byte.
SequenceMatch match_control_sequence(std::string_view bytes, bool single_shift) {
    std::size_t end_of_parameters = 2;
    while (end_of_parameters < bytes.size() &&
           is_parameter(static_cast<uint8_t>(bytes[end_of_parameters])))
        ++end_of_parameters;
    std::size_t position = end_of_parameters;
    while (position < bytes.size() && is_intermediate(static_cast<uint8_t>(bytes[position])))
        ++position;
    if (position >= bytes.size()) {
        if (bytes.size() >= longest_sequence)
            return {SequenceStatus::ignored, bytes.size(), 0};
        return {SequenceStatus::incomplete, 0, 0};
    }
    const auto final_byte = static_cast<uint8_t>(bytes[position]);
    if (!is_final(final_byte)) {
        // A control byte inside the sequence: what came before it was no key; the byte
        // itself is left to be read as a key of its own.
        return {SequenceStatus::ignored, position, 0};
    }
    const std::size_t length = position + 1;
    if (position != end_of_parameters)
        return {SequenceStatus::ignored, length, 0};
    const int number = first_parameter(bytes.substr(2, end_of_parameters - 2));
    if (number < 0)
        return {SequenceStatus::ignored, length, 0};
    if (final_byte == '~' && !single_shift)
        return take(length, code_for_tilde_number(number));
    // After CSI, only the modified forms of lettered keys carry numbers, and those begin
    // with 1; anything else (a cursor position report, say) is no key.
    if (!single_shift && number > 1)
        return {SequenceStatus::ignored, length, 0};
    return take(length, code_for_final_letter(final_byte));
}

} // namespace

uint16_t function_key(int number) {
    if (number < 1 || number > 12)
        return 0;
    return function_keys[number - 1];
}

uint16_t code_for_byte(uint8_t byte) {
    return byte_codes[byte];
}

SequenceMatch match_escape_sequence(std::string_view bytes) {
    if (bytes.empty() || static_cast<uint8_t>(bytes[0]) != escape_byte)
        return {SequenceStatus::not_a_sequence, 1, 0};
    if (bytes.size() < 2)
        return {SequenceStatus::incomplete, 0, 0};
    const char introducer = bytes[1];
    if (introducer == 'O') {
        if (bytes.size() < 3)
            return {SequenceStatus::incomplete, 0, 0};
        return match_control_sequence(bytes, true);
    }
    if (introducer != '[')
        return {SequenceStatus::not_a_sequence, 1, 0};
    if (bytes.size() < 3)
        return {SequenceStatus::incomplete, 0, 0};
    if (bytes[2] == '[') {
        // The Linux console's F1..F5: ESC [ [ A..E.
        if (bytes.size() < 4)
            return {SequenceStatus::incomplete, 0, 0};
        const char letter = bytes[3];
        if (letter >= 'A' && letter <= 'E')
            return take(4, function_key(letter - 'A' + 1));
        return {SequenceStatus::ignored, 4, 0};
    }
    return match_control_sequence(bytes, false);
}

std::optional<std::vector<uint16_t>> parse_key_script(std::string_view text, std::string& error) {
    std::vector<uint16_t> codes;
    std::size_t position = 0;
    while (position < text.size()) {
        const char c = text[position];
        if (c != '<') {
            codes.push_back(code_for_byte(static_cast<uint8_t>(c)));
            ++position;
            continue;
        }
        const std::size_t close = text.find('>', position + 1);
        if (close == std::string_view::npos) {
            error = "unterminated key name \"" + std::string(text.substr(position)) +
                    "\" at character " + std::to_string(position + 1) +
                    " (a name ends with '>'; write <lt> for a literal '<')";
            return std::nullopt;
        }
        const std::string_view name = text.substr(position + 1, close - position - 1);
        std::string lower(name);
        for (char& letter : lower)
            letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
        const NamedKey* found = nullptr;
        for (const NamedKey& key : named_keys)
            if (key.name == lower)
                found = &key;
        if (found == nullptr) {
            error = "unknown key name <" + std::string(name) + "> at character " +
                    std::to_string(position + 1) + " (write <lt> for a literal '<')";
            return std::nullopt;
        }
        codes.push_back(found->code);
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

} // namespace host::key_codes
