/*
 * Cuts UTF-8 text into code points: the lead byte gives a length, the following bytes must confirm
 * it, and otherwise one byte is taken alone.
 */
#include "mission/characters.h"

namespace siren {
namespace {

// Length of the sequence a lead byte announces; 1 for a byte that leads none.
size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

}  // namespace

std::string_view NextCharacter(std::string_view text, size_t& at) {
    size_t length = SequenceLength(static_cast<unsigned char>(text[at]));
    // A sequence cut off by the end of the text; this also keeps the loop below in bounds.
    if (at + length > text.size()) length = 1;
    for (size_t k = 1; k < length; ++k)
        if (!IsContinuation(static_cast<unsigned char>(text[at + k]))) {
            length = 1;
            break;
        }
    const std::string_view character = text.substr(at, length);
    at += length;
    return character;
}

std::vector<std::string_view> SplitCharacters(std::string_view text) {
    std::vector<std::string_view> out;
    // Enough room, since a character takes at least one byte.
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) out.push_back(NextCharacter(text, at));
    return out;
}

}  // namespace siren
