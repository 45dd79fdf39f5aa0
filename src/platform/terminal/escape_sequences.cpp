#include "platform/terminal/escape_sequences.h"

#include "platform/run/key_codes.h"

namespace terminal::escape_sequences {

namespace {

namespace key_codes = run::key_codes;

constexpr uint8_t escape_byte = 0x1B;
constexpr std::size_t longest_sequence = 32;

// The letter that ends a CSI or SS3 sequence without a number of its own.
struct FinalLetter {
    char letter;
    uint16_t code;
};
// clang-format off
constexpr FinalLetter final_letters[] = {
    {'A', key_codes::up},
    {'B', key_codes::down},
    {'C', key_codes::right},
    {'D', key_codes::left},
    {'H', key_codes::home},
    {'F', key_codes::end},
    {'P', key_codes::function_key(1)},
    {'Q', key_codes::function_key(2)},
    {'R', key_codes::function_key(3)},
    {'S', key_codes::function_key(4)},
};
// clang-format on

// The number of a CSI n~ sequence.
struct TildeNumber {
    int number;
    uint16_t code;
};
// clang-format off
constexpr TildeNumber tilde_numbers[] = {
    {1,  key_codes::home},
    {2,  key_codes::insert},
    {3,  key_codes::del},
    {4,  key_codes::end},
    {5,  key_codes::page_up},
    {6,  key_codes::page_down},
    {7,  key_codes::home},   // rxvt
    {8,  key_codes::end},    // rxvt
    {11, key_codes::function_key(1)},
    {12, key_codes::function_key(2)},
    {13, key_codes::function_key(3)},
    {14, key_codes::function_key(4)},
    {15, key_codes::function_key(5)},
    {17, key_codes::function_key(6)},
    {18, key_codes::function_key(7)},
    {19, key_codes::function_key(8)},
    {20, key_codes::function_key(9)},
    {21, key_codes::function_key(10)},
    {23, key_codes::function_key(11)},
    {24, key_codes::function_key(12)},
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
            return take(4, key_codes::function_key(letter - 'A' + 1));
        return {SequenceStatus::ignored, 4, 0};
    }
    return match_control_sequence(bytes, false);
}

} // namespace terminal::escape_sequences
