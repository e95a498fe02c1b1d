#include "window/qt/jpeg_picture.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio> // jpeglib.h uses FILE without including it

#include <jpeglib.h>

namespace brivana::window::qt {

namespace {

// Decoded past the last visible column by one chroma block, so that the last
// visible column is upsampled as in a full decode.
constexpr int kColumnMargin = 16;

// libjpeg reports a broken stream through error_exit, which must not return:
// it jumps back into decodeInto, which then reports the failure.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf failed;
};

[[noreturn]] void abandonDecoding(j_common_ptr decoder) {
    std::longjmp(reinterpret_cast<JpegErrors*>(decoder->err)->failed, 1);
}

// The decoder's state. It lives with the caller of decodeInto: what libjpeg
// changed before jumping back is then still there to be released.
struct JpegDecoder {
    jpeg_decompress_struct decompress;
    JpegErrors errors;
};

// Pixels owned by the caller: up to `columns` × `rows` RGBX pixels, a row
// every `stride` bytes.
struct PixelBuffer {
    unsigned char* pixels;
    std::size_t stride;
    JDIMENSION columns;
    JDIMENSION rows;
};

// What decodeInto wrote: the top-left `columns` × `rows` of the buffer.
struct DecodedSize {
    int columns = 0;
    int rows = 0;
};

// The part of the picture that fits the buffer, written into it; false for a
// stream libjpeg rejects. Every object alive across the jump back from
// libjpeg is trivially destructible, and no local of this function is read
// after it.
bool decodeInto(std::span<const std::byte> jpeg, JpegDecoder& decoder, const PixelBuffer& buffer,
                DecodedSize& result) {
    jpeg_decompress_struct& decompress = decoder.decompress;
    decompress.err = jpeg_std_error(&decoder.errors.manager);
    decoder.errors.manager.error_exit = abandonDecoding;
    if (setjmp(decoder.errors.failed) != 0) {
        jpeg_destroy_decompress(&decoder.decompress);
        return false;
    }
    jpeg_create_decompress(&decompress);
    jpeg_mem_src(&decompress, reinterpret_cast<const unsigned char*>(jpeg.data()),
                 static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&decompress, TRUE);
    // Red, green, blue and a filler byte, in this memory order on every
    // machine, as in QImage::Format_RGBX8888.
    decompress.out_color_space = JCS_EXT_RGBX;
    jpeg_start_decompress(&decompress);
    JDIMENSION left = 0;
    JDIMENSION columns = std::min(buffer.columns, decompress.output_width);
    jpeg_crop_scanline(&decompress, &left, &columns);
    const JDIMENSION rows = std::min(buffer.rows, decompress.output_height);
    const bool fits = decompress.output_width <= buffer.columns;
    while (fits && decompress.output_scanline < rows) {
        JSAMPROW row = buffer.pixels + decompress.output_scanline * buffer.stride;
        jpeg_read_scanlines(&decompress, &row, 1);
    }
    if (fits) {
        result = {static_cast<int>(decompress.output_width), static_cast<int>(rows)};
    }
    jpeg_abort_decompress(&decompress);
    jpeg_destroy_decompress(&decompress);
    return fits;
}

} // namespace

QImage decodeJpegTopLeft(std::span<const std::byte> jpeg, QSize visible) {
    if (visible.isEmpty()) {
        return {};
    }
    QImage canvas(visible.width() + kColumnMargin, visible.height(), QImage::Format_RGBX8888);
    if (canvas.isNull()) {
        return {};
    }
    const PixelBuffer buffer{canvas.bits(), static_cast<std::size_t>(canvas.bytesPerLine()),
                             static_cast<JDIMENSION>(canvas.width()),
                             static_cast<JDIMENSION>(canvas.height())};
    JpegDecoder decoder{};
    DecodedSize decoded;
    if (!decodeInto(jpeg, decoder, buffer, decoded) || decoded.rows == 0) {
        return {};
    }
    return canvas.copy(0, 0, std::min(visible.width(), decoded.columns), decoded.rows);
}

} // namespace brivana::window::qt
