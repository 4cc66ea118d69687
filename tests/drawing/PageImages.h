#pragma once

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cmath>
#include <optional>
#include <vector>

// Renders PDF pages with poppler's pdftoppm and finds printed lines in the pixels, so the
// tests measure what a printer would put on paper, not what the painter was asked to do.

constexpr double kRenderDpi = 300;

inline double PixelsFromMm(double mm)
{
    return mm / 25.4 * kRenderDpi;
}
inline double MmFromPixels(double px)
{
    return px * 25.4 / kRenderDpi;
}

// One grey image per page, in page order; empty when pdftoppm failed.
inline std::vector<QImage> RenderPdf(const QString& pdf, const QString& workDir)
{
    const QString prefix = workDir + QStringLiteral("/page");
    QProcess p;
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QString::number(kRenderDpi), QStringLiteral("-gray"), pdf, prefix});
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
    std::vector<QImage> pages;
    const QStringList names =
        QDir(workDir).entryList({QStringLiteral("page-*.pgm")}, QDir::Files, QDir::Name);
    for (const auto& name : names) pages.push_back(QImage(workDir + QLatin1Char('/') + name));
    return pages;
}

inline int Darkness(const QImage& image, int x, int y)
{
    return 255 - qGray(image.pixel(x, y));
}

// Centres (in pixels, darkness-weighted) of the dark runs met along a row or a column
// between two positions.
inline std::vector<double> DarkRuns(const QImage& image, bool alongRow, int fixed, int from, int to,
                                    int threshold = 80)
{
    std::vector<double> centres;
    double weight = 0;
    double moment = 0;
    for (int i = from; i <= to; ++i) {
        const bool inside = i >= 0 && i < (alongRow ? image.width() : image.height());
        const int d = inside ? (alongRow ? Darkness(image, i, fixed) : Darkness(image, fixed, i)) : 0;
        if (d >= threshold) {
            weight += d;
            moment += d * static_cast<double>(i);
        } else if (weight > 0) {
            centres.push_back(moment / weight);
            weight = moment = 0;
        }
    }
    if (weight > 0) centres.push_back(moment / weight);
    return centres;
}

// Side lengths (mm) of the calibration square whose outline's left and bottom edges lie at
// leftMm and bottomMm from the paper's top-left corner; nothing when no outline is found.
struct SquareSides {
    double width = 0;
    double height = 0;
    double leftMm = 0;  // the outline's left and bottom edges, from the paper's top-left corner
    double bottomMm = 0;
};

inline std::optional<SquareSides> MeasureSquare(const QImage& page, double leftMm, double bottomMm,
                                                double sideMm)
{
    const int midY = static_cast<int>(PixelsFromMm(bottomMm - sideMm / 2));
    const int midX = static_cast<int>(PixelsFromMm(leftMm + sideMm / 2));
    // A millimetre past the outline's lines: the pages keep 1.5 mm clear around the square.
    constexpr double kPastMm = 1;
    const auto across = DarkRuns(page, true, midY, static_cast<int>(PixelsFromMm(leftMm - kPastMm)),
                                 static_cast<int>(PixelsFromMm(leftMm + sideMm + kPastMm)));
    const auto down = DarkRuns(page, false, midX, static_cast<int>(PixelsFromMm(bottomMm - sideMm - kPastMm)),
                               static_cast<int>(PixelsFromMm(bottomMm + kPastMm)));
    if (across.size() != 2 || down.size() != 2) return std::nullopt;
    return SquareSides {MmFromPixels(across[1] - across[0]), MmFromPixels(down[1] - down[0]),
                        MmFromPixels(across[0]), MmFromPixels(down[1])};
}

// The calibration square wherever it stands on the page: rows a millimetre apart are searched
// for two dark runs a side apart, the column between them for the other two sides.
inline std::optional<SquareSides> FindSquare(const QImage& page, double sideMm)
{
    const double side = PixelsFromMm(sideMm);
    const double slack = PixelsFromMm(0.5);
    for (double y = 0; y < page.height(); y += PixelsFromMm(1)) {
        const std::vector<double> across = DarkRuns(page, true, int(y), 0, page.width() - 1);
        for (std::size_t i = 0; i < across.size(); ++i) {
            for (std::size_t j = i + 1; j < across.size() && across[j] - across[i] < side + slack; ++j) {
                if (across[j] - across[i] < side - slack) continue;
                const int midX = int((across[i] + across[j]) / 2);
                const std::vector<double> down =
                    DarkRuns(page, false, midX, int(y - side - slack), int(y + side + slack));
                for (std::size_t k = 0; k + 1 < down.size(); ++k) {
                    for (std::size_t m = k + 1; m < down.size(); ++m) {
                        if (std::abs(down[m] - down[k] - side) > slack) continue;
                        const auto sides =
                            MeasureSquare(page, MmFromPixels(across[i]), MmFromPixels(down[m]), sideMm);
                        if (sides && std::abs(sides->width - sideMm) < 0.5
                            && std::abs(sides->height - sideMm) < 0.5)
                            return sides;
                    }
                }
            }
        }
    }
    return std::nullopt;
}
