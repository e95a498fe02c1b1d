// The hand cursor, drawn pixel by pixel in the 16-colour palette: a white
// hand, index finger up, thumb out to the left, the other fingers folded;
// dark grey outline on the left and top, black on the right, a light grey
// shading line inside the right edge, and a dark blue cuff with a bright
// blue stripe.
#include "drawing.h"

#include <array>
#include <stdexcept>
#include <string_view>

namespace artwork {
namespace {

// . clear   K black   G dark grey   L light grey   W white
// B dark blue   C bright blue
constexpr std::array<std::string_view, 32> kHand{
    "................................", //  0
    "...........GGK..................", //  1  the fingertip, the hotspot at x 12
    "..........GWWLK.................", //  2
    "..........GWWLK.................", //  3
    "..........GWWLK.................", //  4
    "..........GWWLK.................", //  5
    "..........GWWLK.................", //  6
    "..........GWWLK.................", //  7
    "..........GWWLKGGGK.............", //  8
    "..........GWWLKWWLKGGGK.........", //  9
    "..........GWWLKWWLKWWLKGGK......", // 10
    "..........GWWLKWWLKWWLKWLK......", // 11
    "..........GWWLWWWLKWWLKWLK......", // 12
    "..........GWWWWWWWWWWLKWLK......", // 13
    "....GGGGGGGWWWWWWWWWWWWWLK......", // 14
    "...GWWWWWWWWWWWWWWWWWWWWLK......", // 15
    "...GWWWWWWWWWWWWWWWWWWWWLK......", // 16
    "....KKKWWWWWWWWWWWWWWWWWLK......", // 17
    ".......KKWWWWWWWWWWWWWWWLK......", // 18
    ".........GWWWWWWWWWWWWWWLK......", // 19
    ".........GWWWWWWWWWWWWWWLK......", // 20
    "..........GWWWWWWWWWWWWLK.......", // 21
    "..........GWWWWWWWWWWWWLK.......", // 22
    "...........GWWWWWWWWWWLK........", // 23
    "...........GWWWWWWWWWWLK........", // 24
    "...........KKKKKKKKKKKKK........", // 25
    "...........KBBBBBBBBBBBK........", // 26
    "...........KCCCCCCCCCCCK........", // 27
    "...........KBBBBBBBBBBBK........", // 28
    "...........KBBBBBBBBBBBK........", // 29
    "...........KKKKKKKKKKKKK........", // 30
    "................................", // 31
};

int paletteIndex(char code) {
    switch (code) {
    case '.':
        return -1;
    case 'K':
        return 0;
    case 'B':
        return 4;
    case 'L':
        return 7;
    case 'G':
        return 8;
    case 'C':
        return 12;
    case 'W':
        return 15;
    default:
        throw std::invalid_argument(std::string("unknown cursor pixel code ") + code);
    }
}

} // namespace

IndexedPicture handCursorPicture() {
    IndexedPicture picture{32, 32, {}};
    for (std::string_view row : kHand) {
        if (row.size() != 32) {
            throw std::logic_error("cursor rows must be 32 pixels wide");
        }
        for (char code : row) {
            picture.indices.push_back(paletteIndex(code));
        }
    }
    return picture;
}

} // namespace artwork
