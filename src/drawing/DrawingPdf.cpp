#include <QBuffer>
#include <QHashSeed>
#include <QPdfWriter>

#include "drawing/FormatBytes.h"

namespace orvanta::drawing {

using namespace tables;
using namespace sheets;

std::optional<QByteArray> PdfBytes(const PagedDocument& document, const PageProgress& progress)
{
    // The writer keeps its fonts in hashes; a fixed seed puts them in the same order on every
    // run, so the same drawing gives the same bytes (but for the creation date).
    struct FixedSeed {
        FixedSeed() { QHashSeed::setDeterministicGlobalSeed(); }
        ~FixedSeed() { QHashSeed::resetRandomGlobalSeed(); }
    } seed;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Orvanta"));
        writer.setTitle(QString::fromStdString(document.name));
        writer.setResolution(1200);
        if (!PaintDocument(writer, document, progress)) return std::nullopt;
    }
    return bytes;
}

}  // namespace orvanta::drawing
