/*
 * Rewrites text so that control bytes other than NUL, and bytes that are not well-formed UTF-8,
 * appear as octal escapes. printable walks from sequence to sequence: utf8_sequence_length
 * validates and measures each one, and is_c1_control picks out two-byte controls. A length of 0
 * advances the walk by one byte, so checking resumes at the very next byte.
 */
#include "platform/terminal/printable.h"

namespace terminal {

namespace {

// Splits the byte into 2, 3 and 3 bits. The fixed three digits keep a digit that follows in the
// text apart from the escape: 0x1B gives \033.
void append_octal(std::string& shown, unsigned char byte) {
    shown += '\\';
    shown += static_cast<char>('0' + (byte >> 6));
    shown += static_cast<char>('0' + ((byte >> 3) & 7));
    shown += static_cast<char>('0' + (byte & 7));
}

} // namespace

// at must be below text.size(), as the lead byte is read before any length check.
size_t utf8_sequence_length(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    // The well-formed sequences, as the Unicode standard tables them: the second byte's range
    // depends on the first, which rules out overlong forms, surrogates and values past U+10FFFF.
    size_t length = 0;
    unsigned char second_low = 0x80, second_high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        second_low = lead == 0xE0 ? 0xA0 : 0x80;
        second_high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        second_low = lead == 0xF0 ? 0x90 : 0x80;
        second_high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The size test comes first, so byte(1) is read only when it exists.
    if (text.size() - at < length || byte(1) < second_low || byte(1) > second_high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

// Expects a length from utf8_sequence_length: the second byte is then at least 0x80 and needs only
// the upper bound.
bool is_c1_control(std::string_view text, size_t at, size_t length) {
    return length == 2 && static_cast<unsigned char>(text[at]) == 0xC2 &&
           static_cast<unsigned char>(text[at + 1]) <= 0x9F;
}

std::string printable(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const size_t length = utf8_sequence_length(text, at);
        // Doubling keeps a typed \033 distinct from an escaped ESC.
        if (byte == '\\') {
            shown += "\\\\";
        } else if ((byte >= 0x01 && byte <= 0x1F) || byte == 0x7F || length == 0 ||
                   is_c1_control(text, at, length)) {
            // A byte that is no character, or each byte of a control character.
            for (size_t i = 0; i < (length == 0 ? 1 : length); ++i)
                append_octal(shown, static_cast<unsigned char>(text[at + i]));
        } else {
            shown.append(text, at, length);
        }
        at += length == 0 ? 1 : length;
    }
    return shown;
}

} // namespace terminal
