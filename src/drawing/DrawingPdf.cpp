/*
 * Paints a paged document into a PDF held in memory, then edits the finished bytes. PdfBytes fixes
 * the hash seed, lets PaintPages drive the writer and hands the result to FinishPdf. That step
 * inserts text in the middle of the file, so it must also correct the byte offsets in the
 * cross-reference table.
 */
#include <QBuffer>
#include <QHashSeed>
#include <QPdfWriter>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "drawing/DrawingFile.h"
#include "drawing/FormatBytes.h"

namespace orvanta::drawing {

using namespace tables;
using namespace sheets;

namespace {

// "D:YYYYMMDDHHmmSSZ" for SOURCE_DATE_EPOCH; empty when it is unset or not a count of seconds.
QByteArray EpochDate()
{
    const char* text = std::getenv("SOURCE_DATE_EPOCH");
    if (text == nullptr || *text == '\0') return {};
    char* end = nullptr;
    // strtoll reports overflow through errno but does not clear it on success, so an older error
    // would otherwise reject a good value. Zero is accepted and gives D:19700101000000Z.
    errno = 0;
    const long long seconds = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || seconds < 0) return {};
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc {};
    if (gmtime_r(&t, &utc) == nullptr) return {};
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "D:%Y%m%d%H%M%SZ", &utc);
    return buffer;
}

// One replacement: at position at, removed bytes give way to inserted. Positions count in the
// unedited file, and removed is 0 for a pure insertion.
struct Edit {
    qsizetype at;
    qsizetype removed;
    QByteArray inserted;
};

}  // namespace

QByteArray FinishPdf(const QByteArray& pdf)
{
    std::vector<Edit> edits;
    const QByteArray dateKey = "/CreationDate (";
    const qsizetype date = pdf.indexOf(dateKey);
    // A file that already has a modification date keeps its dates, so a second pass does not add
    // another.
    if (date >= 0 && !pdf.contains("/ModDate")) {
        const qsizetype from = date + dateKey.size();
        const qsizetype to = pdf.indexOf(')', from);
        if (to < 0) return pdf;
        QByteArray stamp = EpochDate();
        if (stamp.isEmpty()) stamp = pdf.mid(from, to - from);
        // The old closing parenthesis now closes the modification date.
        edits.push_back({from, to - from, stamp + ")\n/ModDate (" + stamp});
    }
    const QByteArray catalog = "/Type /Catalog\n";
    const qsizetype root = pdf.indexOf(catalog);
    if (root >= 0 && !pdf.contains("/ViewerPreferences")) {
        edits.push_back({root + catalog.size(), 0, "/ViewerPreferences << /PrintScaling /None >>\n"});
    }
    // The last match is taken, since page data may hold the same bytes. The leading newline keeps
    // this search from matching the end of "startxref".
    const qsizetype xref = pdf.lastIndexOf("\nxref\n");
    const qsizetype startxref = pdf.lastIndexOf("\nstartxref\n");
    if (edits.empty() || xref < 0 || startxref < xref) return pdf;
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at < b.at; });
    // Everything below relies on the edits lying in the body, ahead of the table.
    if (edits.back().at >= xref) return pdf;
    // Maps an old offset to its new place by adding the growth of each edit before it. A 17-byte
    // stamp written twice becomes 46 bytes with the new key, so objects after it move by 29.
    auto moved = [&](qsizetype offset) {
        qsizetype shift = 0;
        for (const Edit& e : edits) {
            if (e.at < offset) shift += e.inserted.size() - e.removed;
        }
        return offset + shift;
    };

    QByteArray out;
    out.reserve(pdf.size() + 128);
    qsizetype copied = 0;
    // Works only on edits in ascending order, because copied moves forwards through the old file.
    for (const Edit& e : edits) {
        out += pdf.mid(copied, e.at - copied);
        out += e.inserted;
        copied = e.at + e.removed;
    }
    out += pdf.mid(copied, xref + 1 - copied);
    // The table: "xref", "0 N", then N entries of "oooooooooo ggggg n \n", 20 bytes each.
    qsizetype line = xref + 6;
    const qsizetype headEnd = pdf.indexOf('\n', line);
    const QList<QByteArray> head = pdf.mid(line, headEnd - line).split(' ');
    if (head.size() != 2) return pdf;
    const int count = head[1].trimmed().toInt();
    out += pdf.mid(xref + 1, headEnd + 1 - (xref + 1));
    qsizetype entry = headEnd + 1;
    for (int i = 0; i < count; ++i, entry += 20) {
        if (entry + 20 > startxref + 1) return pdf;
        QByteArray row = pdf.mid(entry, 20);
        // Byte 17 is the entry's type. Only entries in use hold a byte offset; free ones are
        // copied as they stand. The new offset is padded to ten digits, so the row keeps its 20
        // bytes.
        if (row.at(17) == 'n') {
            bool ok = false;
            const qsizetype offset = row.left(10).toLongLong(&ok);
            if (!ok) return pdf;
            row.replace(0, 10, QByteArray::number(moved(offset)).rightJustified(10, '0'));
        }
        out += row;
    }
    out += pdf.mid(entry, startxref + 11 - entry);  // the trailer and "startxref\n"
    const qsizetype numberEnd = pdf.indexOf('\n', startxref + 11);
    bool ok = false;
    const qsizetype table = pdf.mid(startxref + 11, numberEnd - (startxref + 11)).trimmed().toLongLong(&ok);
    // The number must point at the very table rewritten above; if not, the input is returned whole
    // and the partly built output is dropped.
    if (!ok || table != xref + 1) return pdf;
    out += QByteArray::number(moved(table));
    out += pdf.mid(numberEnd);
    return out;
}

PaintResult PaintPages(QPagedPaintDevice& device, const PagedDocument& document, const PageProgress& progress)
{
    // PaintDocument stops alike for both; only the progress knows whether it said stop.
    bool cancelled = false;
    // Stays empty when progress is empty, so there is no wrapper around a call to nothing.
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
        // The seed belongs to the whole process, so the destructor makes it random again on every
        // way out, a cancelled paint or an exception included. The guard must exist before the
        // writer.
        FixedSeed() { QHashSeed::setDeterministicGlobalSeed(); }
        ~FixedSeed() { QHashSeed::resetRandomGlobalSeed(); }
    } seed;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope destroys the writer before FinishPdf reads the bytes. A cancelled or
        // failed paint returns no bytes, not the pages painted so far.
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Orvanta"));
        writer.setTitle(QString::fromStdString(document.name));
        // Device units per inch, about 47 to the millimetre; it has to be set before painting
        // starts.
        writer.setResolution(1200);
        const PaintResult result = PaintPages(writer, document, progress);
        if (result != PaintResult::Done) return {result, {}};
    }
    return {PaintResult::Done, FinishPdf(bytes)};
}

}  // namespace orvanta::drawing
