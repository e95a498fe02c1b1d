// The embedded resources as the files a browser reads: a bitmap as a .bmp
// file, the hand cursor as a .cur file and the program icon as an .ico file.
// Each is the resource's own bytes behind the file header its format needs;
// the pixels are not re-encoded. A resource that is missing or does not
// decode gives an empty vector.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brivana::window::web {

std::vector<std::byte> bitmapFile(std::uint16_t bitmapId);
std::vector<std::byte> cursorFile(std::uint16_t cursorGroupId);
std::vector<std::byte> iconFile(std::uint16_t iconGroupId);

} // namespace brivana::window::web
