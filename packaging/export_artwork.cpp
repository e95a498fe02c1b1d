// Writes the program's embedded artwork out as ordinary picture files.
//
//   brivana-export-artwork icons DIR        DIR/<N>x<N>/apps/<icon name>.png for the theme sizes
//   brivana-export-artwork references DIR   the result pictures, the hand cursor and the
//   background,
//                                           as the end-to-end tests compare the screen against them
//
// The icons come from the same embedded icon the window uses, so the desktop's
// icon and the window's icon cannot drift apart.
#include "resources/resources.h"
#include "window/qt/qt_elements.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>

#include <array>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

using brivana::window::qt::toQImage;

bool save(const QImage& image, const QString& path) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// The icon is drawn as a small picture with every pixel doubled: sizes that
// are whole multiples of it keep its crisp pixels, smaller ones are smoothed.
QImage iconAtSize(const QImage& icon, int size) {
    const bool wholeMultiple = size >= icon.width() && size % icon.width() == 0;
    return icon.scaled(size, size, Qt::IgnoreAspectRatio,
                       wholeMultiple ? Qt::FastTransformation : Qt::SmoothTransformation);
}

int exportIcons(const QString& directory, const QString& iconName) {
    const auto icon = brivana::resources::loadIcon(brivana::resources::kProgramIconId);
    if (!icon) {
        std::fputs("the program icon is missing from the resources\n", stderr);
        return 1;
    }
    const QImage image = toQImage(*icon);
    constexpr std::array kSizes{16, 22, 24, 32, 48, 64, 128, 256};
    for (const int size : kSizes) {
        const QString path =
            QStringLiteral("%1/%2x%2/apps/%3.png").arg(directory).arg(size).arg(iconName);
        if (!save(iconAtSize(image, size), path)) {
            return 1;
        }
    }
    return 0;
}

int exportReferences(const QString& directory) {
    using namespace brivana::resources;
    for (const auto id : {kMaleResultPictureId, kFemaleResultPictureId}) {
        const auto bitmap = loadBitmap(id);
        if (!bitmap ||
            !save(toQImage(*bitmap), QStringLiteral("%1/bitmap-%2.png").arg(directory).arg(id))) {
            return 1;
        }
    }
    const auto cursor = loadCursor(kHandCursorId);
    if (!cursor || !save(toQImage(cursor->image),
                         QStringLiteral("%1/cursor-%2.png").arg(directory).arg(kHandCursorId))) {
        return 1;
    }
    QFile hotspot(QStringLiteral("%1/cursor-%2.hotspot").arg(directory).arg(kHandCursorId));
    const auto jpeg = backgroundJpeg();
    QFile background(directory + QStringLiteral("/background.jpg"));
    if (!hotspot.open(QIODevice::WriteOnly) ||
        hotspot.write(QByteArray::number(cursor->hotspotX) + ' ' +
                      QByteArray::number(cursor->hotspotY) + '\n') < 0 ||
        !background.open(QIODevice::WriteOnly) ||
        background.write(reinterpret_cast<const char*>(jpeg.data()),
                         static_cast<qint64>(jpeg.size())) != static_cast<qint64>(jpeg.size())) {
        std::fputs("cannot write the cursor hotspot or the background\n", stderr);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "icons") == 0) {
        return exportIcons(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    if (argc == 3 && std::strcmp(argv[1], "references") == 0) {
        return exportReferences(QString::fromLocal8Bit(argv[2]));
    }
    std::fprintf(stderr, "usage: %s icons DIR ICON-NAME | references DIR\n", argv[0]);
    return 2;
}
