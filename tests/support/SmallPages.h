#pragma once

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdlib>

namespace orvanta::test {

// Pages of a PDF rendered small in grey by poppler (pages first..last, or all when first is
// 0), for comparing two PDFs by eye rather than by bytes; empty when pdftoppm failed.
inline QList<QImage> RenderSmallPages(const QString& pdf, const QString& prefix, int first = 0, int last = 0)
{
    QStringList args {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-gray")};
    if (first > 0)
        args << QStringLiteral("-f") << QString::number(first) << QStringLiteral("-l")
             << QString::number(last);
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), args << pdf << prefix);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    QList<QImage> pages;
    const QFileInfo base(prefix);
    for (const QString& name :
         QDir(base.path()).entryList({base.fileName() + QStringLiteral("-*.pgm")}, QDir::Files, QDir::Name))
        pages << QImage(base.path() + QLatin1Char('/') + name);
    return pages;
}

// The mean difference of two grey images of one size, 0..255.
inline double MeanGreyDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    return sum / (double(a.width()) * a.height());
}

}  // namespace orvanta::test
