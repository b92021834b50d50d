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

std::vector<std::string_view> SplitCharacters(std::string_view text) {
    std::vector<std::string_view> out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        size_t length = SequenceLength(static_cast<unsigned char>(text[i]));
        if (i + length > text.size()) length = 1;
        for (size_t k = 1; k < length; ++k)
            if (!IsContinuation(static_cast<unsigned char>(text[i + k]))) {
                length = 1;
                break;
            }
        out.push_back(text.substr(i, length));
        i += length;
    }
    return out;
}

}  // namespace siren
