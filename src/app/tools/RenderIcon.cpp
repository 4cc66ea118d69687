// Build-time helper: renders the program icon as PNG files for the desktop's icon theme.
// Usage: orvanta-render-icon ICON.svg OUTDIR SIZE...  (writes OUTDIR/SIZE/orvanta.png)
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: %s ICON.svg OUTDIR SIZE...\n", argv[0]);
        return 2;
    }
    QSvgRenderer renderer(args.at(1));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    for (int i = 3; i < args.size(); ++i) {
        const int side = args.at(i).toInt();
        if (side <= 0) return 2;
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter, QRectF(0, 0, side, side));
        }
        const QString dir = args.at(2) + QStringLiteral("/%1").arg(side);
        if (!QDir().mkpath(dir) || !image.save(dir + QStringLiteral("/orvanta.png"))) return 1;
    }
    return 0;
}
