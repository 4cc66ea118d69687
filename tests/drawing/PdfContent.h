#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QTransform>
#include <QtEndian>

#include <vector>

// A small reader of the PDFs the program writes: objects by number, each page's content
// stream inflated, and the paths and words drawn on it in points from the page's bottom-left.
// Enough for files without object streams, which is what the writer makes.

struct PdfCurve {
    QPointF p[4];  // start, two control points, end; points
};

struct PdfPage {
    double widthPt = 0;  // the media box
    double heightPt = 0;
    QByteArray content;
    std::vector<PdfCurve> curves;
    std::vector<QLineF> lines;
    std::vector<QRectF> rects;  // of `re`, stroked, filled or clipped to
    QByteArray shownText;  // the operands of every Tj and TJ, as written
};

inline QMap<int, QByteArray> PdfObjects(const QByteArray& pdf)
{
    QMap<int, QByteArray> objects;
    static const QRegularExpression start(QStringLiteral("(?:^|\\n)(\\d+) 0 obj\\n"));
    auto it = start.globalMatch(QString::fromLatin1(pdf));
    while (it.hasNext()) {
        const auto m = it.next();
        const int from = static_cast<int>(m.capturedEnd());
        int end = pdf.indexOf("endobj", from);
        if (end < 0) break;
        // A stream's bytes may hold anything; the object ends after the stream does.
        const int stream = pdf.indexOf("stream", from);
        if (stream >= 0 && stream < end) end = pdf.indexOf("endobj", pdf.indexOf("endstream", stream));
        if (end < 0) break;
        objects.insert(m.captured(1).toInt(), pdf.mid(from, end - from));
    }
    return objects;
}

inline QByteArray PdfStreamData(const QByteArray& object)
{
    int from = object.indexOf("stream");
    if (from < 0) return {};
    from += 6;
    if (object.at(from) == '\r') ++from;
    if (object.at(from) == '\n') ++from;
    const int end = object.lastIndexOf("endstream");
    QByteArray data = object.mid(from, end - from);
    if (!object.left(from).contains("/FlateDecode")) return data;
    // qUncompress wants the length first; it grows its buffer when the guess is short.
    QByteArray sized(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(data.size() * 8 + 1024), sized.data());
    return qUncompress(sized + data);
}

inline int PdfRef(const QByteArray& object, const char* key)
{
    const QRegularExpression ref(QLatin1String(key) + QStringLiteral("\\s+(\\d+) 0 R"));
    const auto m = ref.match(QString::fromLatin1(object));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The paths and words of one content stream, under the transforms it sets.
inline void ReadContent(PdfPage& page)
{
    std::vector<double> operands;
    QTransform ctm;
    QList<QTransform> stack;
    QPointF current;
    const QByteArray& s = page.content;
    int i = 0;
    auto mapped = [&](double x, double y) { return ctm.map(QPointF(x, y)); };
    while (i < s.size()) {
        const char c = s.at(i);
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            ++i;
        } else if (c == '(' || c == '<' || c == '[') {
            // Strings and arrays are text operands here (or dash arrays): keep them whole.
            const char close = c == '(' ? ')' : c == '<' ? '>' : ']';
            int end = i + 1;
            while (end < s.size() && (s.at(end) != close || (c == '(' && s.at(end - 1) == '\\'))) ++end;
            if (c != '[' || s.mid(i, end - i + 1) != "[]") page.shownText += s.mid(i, end - i + 1);
            i = end + 1;
        } else if (c == '/') {
            int end = i + 1;
            while (end < s.size() && !QByteArray(" \n\r/[<(").contains(s.at(end))) ++end;
            i = end;
        } else {
            int end = i;
            while (end < s.size() && !QByteArray(" \n\r\t/[<(").contains(s.at(end))) ++end;
            const QByteArray word = s.mid(i, end - i);
            i = end;
            bool number = false;
            const double v = word.toDouble(&number);
            if (number) {
                operands.push_back(v);
                continue;
            }
            const auto& o = operands;
            if (word == "q") {
                stack.append(ctm);
            } else if (word == "Q" && !stack.isEmpty()) {
                ctm = stack.takeLast();
            } else if (word == "cm" && o.size() >= 6) {
                const std::size_t b = o.size() - 6;
                ctm = QTransform(o[b], o[b + 1], o[b + 2], o[b + 3], o[b + 4], o[b + 5]) * ctm;
            } else if (word == "m" && o.size() >= 2) {
                current = mapped(o[o.size() - 2], o[o.size() - 1]);
            } else if (word == "l" && o.size() >= 2) {
                const QPointF to = mapped(o[o.size() - 2], o[o.size() - 1]);
                page.lines.emplace_back(current, to);
                current = to;
            } else if (word == "re" && o.size() >= 4) {
                const std::size_t b = o.size() - 4;
                page.rects.push_back(
                    QRectF(mapped(o[b], o[b + 1]), mapped(o[b] + o[b + 2], o[b + 1] + o[b + 3]))
                        .normalized());
            } else if (word == "c" && o.size() >= 6) {
                const std::size_t b = o.size() - 6;
                PdfCurve curve {{current, mapped(o[b], o[b + 1]), mapped(o[b + 2], o[b + 3]),
                                 mapped(o[b + 4], o[b + 5])}};
                page.curves.push_back(curve);
                current = curve.p[3];
            }
            operands.clear();
        }
    }
}

// Every page in the page tree's order.
inline std::vector<PdfPage> PdfPages(const QByteArray& pdf)
{
    const QMap<int, QByteArray> objects = PdfObjects(pdf);
    std::vector<PdfPage> pages;
    int root = -1;
    for (auto it = objects.begin(); it != objects.end() && root < 0; ++it) {
        if (it.value().contains("/Type /Catalog")) root = PdfRef(it.value(), "/Pages");
    }
    const QByteArray tree = objects.value(root);
    const int kids = tree.indexOf("/Kids");
    if (kids < 0) return pages;
    const QByteArray list = tree.mid(kids, tree.indexOf(']', kids) - kids);
    static const QRegularExpression ref(QStringLiteral("(\\d+) 0 R"));
    auto it = ref.globalMatch(QString::fromLatin1(list));
    while (it.hasNext()) {
        const QByteArray pageObject = objects.value(it.next().captured(1).toInt());
        PdfPage page;
        static const QRegularExpression box(
            QStringLiteral("/MediaBox\\s*\\[\\s*([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)"));
        const auto m = box.match(QString::fromLatin1(pageObject));
        if (m.hasMatch()) {
            page.widthPt = m.captured(3).toDouble() - m.captured(1).toDouble();
            page.heightPt = m.captured(4).toDouble() - m.captured(2).toDouble();
        }
        page.content = PdfStreamData(objects.value(PdfRef(pageObject, "/Contents")));
        ReadContent(page);
        pages.push_back(std::move(page));
    }
    return pages;
}

inline QPointF PdfCurveAt(const PdfCurve& c, double t)
{
    const double u = 1 - t;
    return c.p[0] * (u * u * u) + c.p[1] * (3 * u * u * t) + c.p[2] * (3 * u * t * t) + c.p[3] * (t * t * t);
}
