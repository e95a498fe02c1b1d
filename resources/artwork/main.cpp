// Draws the program's pictures and writes them, in the stored formats the
// program embeds, to the folder given as the first argument. With a second
// argument it also writes a contact sheet of every picture at real size and
// enlarged four times, for looking at them.
#include "drawing.h"
#include "encoders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

// The part of the background the window's client area shows at 96 dpi.
constexpr int kVisibleWidth = 268;
constexpr int kVisibleHeight = 326;

void write(const QString& folder, const QString& name, const QByteArray& bytes) {
    QFile file(folder + '/' + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write " + file.fileName().toStdString());
    }
}

QImage cursorAsImage(const artwork::IndexedPicture& cursor) {
    QImage image(cursor.width, cursor.height, QImage::Format_ARGB32);
    for (int y = 0; y < cursor.height; ++y) {
        for (int x = 0; x < cursor.width; ++x) {
            const int index = cursor.indices[static_cast<std::size_t>(y * cursor.width + x)];
            image.setPixel(x, y,
                           index < 0 ? 0 : artwork::kPalette16[static_cast<std::size_t>(index)]);
        }
    }
    return image;
}

void writeContactSheet(const QString& path, const std::vector<QImage>& pictures) {
    constexpr int gap = 12;
    int width = gap;
    int height = 0;
    for (const QImage& picture : pictures) {
        width += picture.width() * 5 + 2 * gap;
        height = std::max(height, picture.height() * 4);
    }
    QImage sheet(width, height + 2 * gap, QImage::Format_RGB32);
    sheet.fill(QColor(170, 200, 190));
    QPainter painter(&sheet);
    int x = gap;
    for (const QImage& picture : pictures) {
        painter.drawImage(x, gap, picture);
        x += picture.width() + gap;
        painter.drawImage(QRect(x, gap, picture.width() * 4, picture.height() * 4), picture);
        x += picture.width() * 4 + gap;
    }
    painter.end();
    if (!sheet.save(path)) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: brivana-artwork OUTPUT-FOLDER [CONTACT-SHEET.png]\n");
        return 2;
    }
    try {
        using namespace artwork;
        const QString folder = arguments[1];

        const QImage male = drawMalePicture();
        const QImage female = drawFemalePicture();
        write(folder, "bitmap_101.bin", encodeBitmap24(male));
        write(folder, "bitmap_102.bin", encodeBitmap24(female));

        const IndexedPicture hand = handCursorPicture();
        const QByteArray cursor = encodeCursor4(hand, kHandHotspotX, kHandHotspotY);
        write(folder, "cursor_1.bin", cursor);
        // The group's entry gives the image's size and leaves plane and bit
        // count at 0; its byte count includes the hotspot.
        write(folder, "group_cursor_101.bin",
              encodeCursorGroup(
                  {hand.width, hand.height, 0, 0, static_cast<std::uint32_t>(cursor.size()), 1}));

        const QImage icon = drawIconPicture();
        const QByteArray iconBytes = encodeIcon24(icon);
        write(folder, "icon_30001.bin", iconBytes);
        write(folder, "group_icon_1.bin",
              encodeIconGroup({icon.width(), icon.height(), 1, 24,
                               static_cast<std::uint32_t>(iconBytes.size()), 30001}));

        const QImage background = drawBackgroundPicture();
        const QByteArray jpeg = encodeJpeg(background, 92);
        write(folder, "background.jpg", jpeg);
        // The Windows program carries the part it shows ready to draw, as the
        // JPEG decodes: it need not load a picture decoder at start.
        const QImage decoded = QImage::fromData(jpeg, "JPEG");
        if (decoded.isNull()) {
            throw std::runtime_error("the background JPEG does not decode");
        }
        write(folder, "background_visible.bin",
              encodeBitmap24(decoded.copy(0, 0, kVisibleWidth, kVisibleHeight)));

        // The web app's icons, in a folder of their own. A palette of 64
        // colours keeps them small for a phone's first visit without visible
        // loss.
        const QString web = folder + "/web";
        if (!QDir().mkpath(web)) {
            throw std::runtime_error("cannot make the folder " + web.toStdString());
        }
        constexpr int appIconColours = 64;
        const QImage icon192 = drawAppIcon(192);
        const QImage maskable512 = drawMaskableAppIcon(512);
        write(web, "icon-192.png", encodePng(toPalette(icon192, appIconColours)));
        write(web, "icon-maskable-512.png", encodePng(toPalette(maskable512, appIconColours)));

        if (arguments.size() > 2) {
            writeContactSheet(arguments[2], {male, female, cursorAsImage(hand), icon,
                                             background.copy(0, 0, kVisibleWidth, kVisibleHeight),
                                             icon192, maskable512});
            background.save(QFileInfo(arguments[2]).dir().filePath("background-full.png"));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "brivana-artwork: %s\n", error.what());
        return 1;
    }
    return 0;
}
