// The files of resources/data, compiled in as byte arrays by the build
// (cmake/embed.cmake writes the definitions). Each array's name is its file
// name with dots turned into underscores.
#pragma once

#include <cstddef>

namespace brivana::resources::embedded {

extern const unsigned char bitmap_101_bin[];
extern const std::size_t bitmap_101_bin_size;
extern const unsigned char bitmap_102_bin[];
extern const std::size_t bitmap_102_bin_size;
extern const unsigned char cursor_1_bin[];
extern const std::size_t cursor_1_bin_size;
extern const unsigned char group_cursor_101_bin[];
extern const std::size_t group_cursor_101_bin_size;
extern const unsigned char icon_30001_bin[];
extern const std::size_t icon_30001_bin_size;
extern const unsigned char group_icon_1_bin[];
extern const std::size_t group_icon_1_bin_size;
extern const unsigned char background_jpg[];
extern const std::size_t background_jpg_size;

} // namespace brivana::resources::embedded
