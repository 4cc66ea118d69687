// Build-time helper: renders a picture the program carries as SVG into a PNG of the size
// it is shown at, so the start loads pixels instead of rendering vectors.
// Usage: orvanta-render-picture PICTURE.svg WIDTH HEIGHT OUT.png
#include <QGuiApplication>
#include <QImage>

#include "SvgPicture.h"

#include <cstdio>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QSize size(args.value(2).toInt(), args.value(3).toInt());
    if (args.size() != 5 || size.isEmpty()) {
        std::fprintf(stderr, "usage: %s PICTURE.svg WIDTH HEIGHT OUT.png\n", argv[0]);
        return 2;
    }
    const QImage image = orvanta::renderSvgImage(args.at(1), size);
    if (image.isNull() || !image.save(args.at(4))) {
        std::fprintf(stderr, "cannot render %s into %s\n", qPrintable(args.at(1)), qPrintable(args.at(4)));
        return 1;
    }
    return 0;
}
