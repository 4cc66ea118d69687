#include <QBuffer>
#include <QHashSeed>
#include <QPdfWriter>

#include "drawing/FormatBytes.h"

namespace orvanta::drawing {

using namespace tables;
using namespace sheets;

PaintResult PaintPages(QPagedPaintDevice& device, const PagedDocument& document, const PageProgress& progress)
{
    // PaintDocument stops alike for both; only the progress knows whether it said stop.
    bool cancelled = false;
    PageProgress watched;
    if (progress) {
        watched = [&](int done, int total) {
            if (progress(done, total)) return true;
            cancelled = true;
            return false;
        };
    }
    if (PaintDocument(device, document, watched)) return PaintResult::Done;
    return cancelled ? PaintResult::Cancelled : PaintResult::Failed;
}

PaintedBytes PdfBytes(const PagedDocument& document, const PageProgress& progress)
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
        const PaintResult result = PaintPages(writer, document, progress);
        if (result != PaintResult::Done) return {result, {}};
    }
    return {PaintResult::Done, bytes};
}

}  // namespace orvanta::drawing
