// Build-time helper: renders a picture the program carries as SVG at the size it is shown
// at, as raw premultiplied ARGB32 pixels in this machine's byte order, row after row. The
// start then copies pixels instead of rendering vectors or decoding an image file.
// Usage: orvanta-render-picture PICTURE.svg WIDTH HEIGHT OUT.argb
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSaveFile>

#include "app/toolkit/SvgPicture.h"

#include <cstdio>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QSize size(args.value(2).toInt(), args.value(3).toInt());
    if (args.size() != 5 || size.isEmpty()) {
        std::fprintf(stderr, "usage: %s PICTURE.svg WIDTH HEIGHT OUT.argb\n", argv[0]);
        return 2;
    }
    const QImage image = orvanta::renderSvgImage(args.at(1), size);
    QSaveFile out(args.at(4));
    const auto bytes = static_cast<qint64>(image.sizeInBytes());
    if (image.isNull() || image.bytesPerLine() != 4 * size.width() || !out.open(QIODevice::WriteOnly)
        || out.write(reinterpret_cast<const char*>(image.constBits()), bytes) != bytes || !out.commit()) {
        std::fprintf(stderr, "cannot render %s into %s\n", qPrintable(args.at(1)), qPrintable(args.at(4)));
        return 1;
    }
    return 0;
}
