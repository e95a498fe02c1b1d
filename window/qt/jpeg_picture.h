// Decodes the top-left part of a baseline JPEG picture with libjpeg: only the
// rows and columns that a window of a given size shows.
#pragma once

#include <QImage>
#include <QSize>

#include <cstddef>
#include <span>

namespace brivana::window::qt {

// The picture's top-left `visible` part (smaller where the picture is), or an
// empty image when the bytes are not a JPEG stream libjpeg can decode.
QImage decodeJpegTopLeft(std::span<const std::byte> jpeg, QSize visible);

} // namespace brivana::window::qt
