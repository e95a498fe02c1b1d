/*
 * Serialises pictures into stored resource formats: hand-built bitmap, icon and cursor images,
 * their one-entry group directories, and JPEG and PNG through Qt's image writers. Every number is
 * written low byte first. stride pads rows to whole words, and putInfoHeader, putRows24 and
 * putMask write the header, the bottom-up colour rows and the mask in that order. toPalette
 * reduces an image to a few colours by median cut before encodePng.
 */
#include "encoders.h"

#include <QBuffer>
#include <QImageWriter>

#include <algorithm>
#include <limits>
#include <map>
#include <stdexcept>

namespace artwork {
namespace {

// 96 dots per inch divided by 0.0254 metres per inch is about 3779.5, rounded to 3780.
constexpr std::int32_t kPixelsPerMeterAt96Dpi = 3780;

void put16(QByteArray& out, std::uint32_t value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>(value >> 8 & 0xFF));
}

void put32(QByteArray& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// For example, 10 pixels at 24 bits need 30 bytes and get 32, and 10 pixels at 1 bit need 2 bytes
// and get 4.
int stride(int width, int bitCount) {
    return (width * bitCount + 31) / 32 * 4;
}

// The stored height is a separate parameter because the icon and cursor writers pass twice the
// picture's height, for the colour rows and the mask together.
void putInfoHeader(QByteArray& out, int width, int storedHeight, int bitCount,
                   std::uint32_t imageSize, std::int32_t pixelsPerMeter) {
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(width));
    put32(out, static_cast<std::uint32_t>(storedHeight));
    put16(out, 1);
    put16(out, static_cast<std::uint32_t>(bitCount));
    put32(out, 0); // uncompressed
    put32(out, imageSize);
    put32(out, static_cast<std::uint32_t>(pixelsPerMeter));
    put32(out, static_cast<std::uint32_t>(pixelsPerMeter));
    put32(out, 0); // colours used: all of the bit count's, or none
    put32(out, 0);
}

// 24-bit rows, bottom-up, each padded to whole 32-bit words.
void putRows24(QByteArray& out, const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const int padding = stride(rgb.width(), 24) - rgb.width() * 3;
    for (int y = rgb.height() - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            out.append(static_cast<char>(qBlue(line[x])));
            out.append(static_cast<char>(qGreen(line[x])));
            out.append(static_cast<char>(qRed(line[x])));
        }
        out.append(padding, '\0');
    }
}

// The AND mask, bottom-up: a set bit for every transparent pixel.
template <typename IsClear> void putMask(QByteArray& out, int width, int height, IsClear isClear) {
    // Bits run most significant first: pixel 10 of a row sets bit 0x20 of byte 1.
    const int rowBytes = stride(width, 1);
    for (int y = height - 1; y >= 0; --y) {
        QByteArray row(rowBytes, '\0');
        for (int x = 0; x < width; ++x) {
            if (isClear(x, y)) {
                row[x / 8] = static_cast<char>(row[x / 8] | 0x80 >> (x % 8));
            }
        }
        out.append(row);
    }
}

// Writes a reserved zero, the kind (1 for icons, 2 for cursors) and a count of one, then the
// single entry, which ends with the image's resource id.
QByteArray encodeGroup(std::uint16_t kind, const GroupEntry& entry, bool iconEntry) {
    QByteArray out;
    put16(out, 0);
    put16(out, kind);
    put16(out, 1);
    if (iconEntry) {
        // Icon entries keep width and height in one byte each, so a side of 256 becomes 0. Cursor
        // entries use 16 bits for each.
        out.append(static_cast<char>(entry.width & 0xFF));
        out.append(static_cast<char>(entry.height & 0xFF));
        out.append('\0'); // colour count: more than 256
        out.append('\0');
    } else {
        put16(out, static_cast<std::uint32_t>(entry.width));
        put16(out, static_cast<std::uint32_t>(entry.height));
    }
    put16(out, static_cast<std::uint32_t>(entry.planes));
    put16(out, static_cast<std::uint32_t>(entry.bitCount));
    put32(out, entry.bytesInResource);
    put16(out, entry.imageId);
    return out;
}

} // namespace

QByteArray encodeBitmap24(const QImage& image) {
    QByteArray out;
    const auto imageSize = static_cast<std::uint32_t>(stride(image.width(), 24) * image.height());
    putInfoHeader(out, image.width(), image.height(), 24, imageSize, kPixelsPerMeterAt96Dpi);
    putRows24(out, image);
    return out;
}

QByteArray encodeCursor4(const IndexedPicture& picture, int hotspotX, int hotspotY) {
    const int w = picture.width;
    const int h = picture.height;
    auto at = [&](int x, int y) {
        return picture.indices[static_cast<std::size_t>(y * w + x)];
    };

    QByteArray out;
    put16(out, static_cast<std::uint32_t>(hotspotX));
    put16(out, static_cast<std::uint32_t>(hotspotY));
    // For a 32-pixel-wide cursor each row takes 16 colour bytes plus 4 mask bytes, 640 bytes over
    // 32 rows.
    const auto imageSize = static_cast<std::uint32_t>((stride(w, 4) + stride(w, 1)) * h);
    putInfoHeader(out, w, 2 * h, 4, imageSize, 0);
    // Each palette entry is blue, green, red and a zero byte, 64 bytes in all.
    for (QRgb colour : kPalette16) {
        out.append(static_cast<char>(qBlue(colour)));
        out.append(static_cast<char>(qGreen(colour)));
        out.append(static_cast<char>(qRed(colour)));
        out.append('\0');
    }
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(stride(w, 4), '\0');
        for (int x = 0; x < w; ++x) {
            // Any negative index is clear: it is written as index 0, black, under a set mask bit.
            const int index = at(x, y) < 0 ? 0 : at(x, y);
            if (index > 15) {
                throw std::invalid_argument("cursor palette index out of range");
            }
            // Two pixels share a byte, the even one in the high nibble: indices 9 then 12 give
            // 0x9C.
            row[x / 2] = static_cast<char>(row[x / 2] | (x % 2 == 0 ? index << 4 : index));
        }
        out.append(row);
    }
    putMask(out, w, h, [&](int x, int y) { return at(x, y) < 0; });
    return out;
}

QByteArray encodeIcon24(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QImage colour(argb.size(), QImage::Format_RGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb pixel = argb.pixel(x, y);
            if (qAlpha(pixel) != 0 && qAlpha(pixel) != 255) {
                throw std::invalid_argument("icon pixels must be opaque or clear");
            }
            // Clear pixels become black under their set mask bit, so they leave the screen
            // unchanged.
            colour.setPixel(x, y, qAlpha(pixel) == 0 ? 0xFF000000 : pixel);
        }
    }
    QByteArray out;
    const auto imageSize = static_cast<std::uint32_t>(
        (stride(argb.width(), 24) + stride(argb.width(), 1)) * argb.height());
    putInfoHeader(out, argb.width(), 2 * argb.height(), 24, imageSize, 0);
    putRows24(out, colour);
    putMask(out, argb.width(), argb.height(),
            [&](int x, int y) { return qAlpha(argb.pixel(x, y)) == 0; });
    return out;
}

QByteArray encodeIconGroup(const GroupEntry& entry) {
    return encodeGroup(1, entry, true);
}

QByteArray encodeCursorGroup(const GroupEntry& entry) {
    return encodeGroup(2, entry, false);
}

QByteArray encodeJpeg(const QImage& image, int quality) {
    QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    rgb.setDotsPerMeterX(kPixelsPerMeterAt96Dpi);
    rgb.setDotsPerMeterY(kPixelsPerMeterAt96Dpi);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    // With both switched off, the writer produces a baseline file.
    writer.setProgressiveScanWrite(false);
    writer.setOptimizedWrite(false);
    if (!writer.write(rgb)) {
        throw std::runtime_error("JPEG writing failed: " + writer.errorString().toStdString());
    }
    return out;
}

namespace {

// measure() sets range to the widest spread of any channel and widestChannel to that channel.
struct Box {
    std::vector<QRgb> colours; // premultiplied, one per pixel that falls in the box
    int widestChannel = 0;
    int range = 0;
};

int channel(QRgb colour, int index) {
    switch (index) {
    case 0:
        return qRed(colour);
    case 1:
        return qGreen(colour);
    case 2:
        return qBlue(colour);
    default:
        return qAlpha(colour);
    }
}

void measure(Box& box) {
    // Starting at -1 lets a box whose channels are all flat still record channel 0 with range 0.
    // The strict comparison keeps the first channel on ties.
    box.range = -1;
    for (int c = 0; c < 4; ++c) {
        // Both ends are dereferenced, so the box must hold a colour. Only boxes of two or more
        // distinct colours get split, so both halves keep at least one.
        const auto [low, high] =
            std::minmax_element(box.colours.begin(), box.colours.end(),
                                [c](QRgb a, QRgb b) { return channel(a, c) < channel(b, c); });
        const int range = channel(*high, c) - channel(*low, c);
        if (range > box.range) {
            box.range = range;
            box.widestChannel = c;
        }
    }
}

// At most `count` colours for the image's pixels, by median cut over its
// distinct colours (so that a large plain ground does not take the palette
// from the small details): the box of colours with the widest spread is split
// at its median until there are enough boxes; each box gives its most used
// colour, so plain areas keep their exact colour.
std::vector<QRgb> medianCutPalette(const QImage& image, int count) {
    // The map counts each premultiplied value exactly and yields the distinct colours in ascending
    // QRgb order.
    std::map<QRgb, int> uses;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            ++uses[line[x]];
        }
    }
    std::vector<QRgb> distinct;
    for (const auto& [colour, _] : uses) {
        distinct.push_back(colour);
    }
    // An image of few enough colours keeps them all.
    if (static_cast<int>(distinct.size()) <= count) {
        return distinct;
    }
    std::vector<Box> boxes(1);
    boxes[0].colours = std::move(distinct);
    measure(boxes[0]);
    while (static_cast<int>(boxes.size()) < count) {
        const auto widest =
            std::max_element(boxes.begin(), boxes.end(),
                             [](const Box& a, const Box& b) { return a.range < b.range; });
        if (widest->range <= 0) {
            break; // every box holds one colour
        }
        Box& box = *widest;
        const int c = box.widestChannel;
        // The upper box takes the median and everything after it, so 5 colours split into 2 below
        // and 3 above.
        const auto middle =
            box.colours.begin() + static_cast<std::ptrdiff_t>(box.colours.size() / 2);
        std::nth_element(box.colours.begin(), middle, box.colours.end(),
                         [c](QRgb a, QRgb b) { return channel(a, c) < channel(b, c); });
        Box upper;
        upper.colours.assign(middle, box.colours.end());
        box.colours.erase(middle, box.colours.end());
        measure(box);
        measure(upper);
        boxes.push_back(std::move(upper));
    }
    std::vector<QRgb> palette;
    for (const Box& box : boxes) {
        // A box's most used colour represents it; on a tie, the first such colour in the box wins.
        palette.push_back(
            *std::max_element(box.colours.begin(), box.colours.end(),
                              [&uses](QRgb a, QRgb b) { return uses.at(a) < uses.at(b); }));
    }
    return palette;
}

// Squared distance over the four premultiplied channels, at most 4 × 255² = 260100. Only a
// strictly smaller distance wins, so ties keep the lower index.
int nearest(const std::vector<QRgb>& palette, QRgb colour) {
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < palette.size(); ++i) {
        int distance = 0;
        for (int c = 0; c < 4; ++c) {
            const int d = channel(palette[i], c) - channel(colour, c);
            distance += d * d;
        }
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
        }
    }
    return best;
}

} // namespace

QImage toPalette(const QImage& image, int colours) {
    // Working premultiplied makes every fully clear pixel the same value. The colour table takes
    // straight ARGB, hence the unpremultiply below.
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const std::vector<QRgb> palette = medianCutPalette(source, colours);
    QImage result(source.size(), QImage::Format_Indexed8);
    QList<QRgb> table;
    for (const QRgb colour : palette) {
        table.append(qUnpremultiply(colour));
    }
    result.setColorTable(table);
    // Caches each distinct colour's index, so nearest() runs once per distinct colour. When the
    // image has no more colours than asked for, every lookup finds its own entry at distance zero.
    std::map<QRgb, int> chosen;
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        uchar* out = result.scanLine(y);
        for (int x = 0; x < source.width(); ++x) {
            const auto [entry, added] = chosen.try_emplace(in[x], 0);
            if (added) {
                entry->second = nearest(palette, in[x]);
            }
            out[x] = static_cast<uchar>(entry->second);
        }
    }
    return result;
}

QByteArray encodePng(const QImage& image) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(0); // the smallest file: for PNG, 0 is the strongest compression
    if (!writer.write(image)) {
        throw std::runtime_error("PNG writing failed: " + writer.errorString().toStdString());
    }
    return out;
}

} // namespace artwork
