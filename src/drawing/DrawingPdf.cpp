#include <QBuffer>
#include <QPdfWriter>

#include "drawing/DrawingFiles.h"

namespace orvanta {

std::optional<QByteArray> PdfBytes(const PagedDocument& document, const PageProgress& progress) {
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

}  // namespace orvanta
