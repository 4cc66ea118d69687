#include "BuildHelp.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace orvanta {

QString BuildHelpText()
{
    QFile page(QStringLiteral(":/docs/orvanta.1.scd"));
    if (!page.open(QIODevice::ReadOnly))
        return QStringLiteral("The manual page is missing: see man orvanta.");
    const QString source = QString::fromUtf8(page.readAll());
    // The sections worth reading in the window, headings kept; scdoc's bold and
    // underline marks removed.
    QStringList kept;
    bool keep = false;
    bool inParagraph = false;  // the last line kept is a paragraph's, and the next may join it
    for (const QString& line : source.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("# "))) {
            const QString heading = line.mid(2).trimmed();
            keep = heading == QLatin1String("DESCRIPTION") || heading == QLatin1String("THE BUILD WINDOW")
                   || heading == QLatin1String("FILES");
            if (keep) kept << heading;
            inParagraph = false;
            continue;
        }
        if (!keep) continue;
        // The manual's lines are broken for a terminal: a paragraph or a list item becomes
        // one line, which the window wraps at its own width.
        const QString words = line.trimmed();
        if (inParagraph && !words.isEmpty() && !words.startsWith(QLatin1String("- ")))
            kept.back() += QLatin1Char(' ') + words;
        else
            kept << words;
        inParagraph = !words.isEmpty();
    }
    QString text = kept.join(QLatin1Char('\n')).trimmed();
    static const QRegularExpression bold(QStringLiteral("\\*([^*]+)\\*"));
    static const QRegularExpression underline(QStringLiteral("(^|[\\s(])_([^_\\n]+)_"));
    text.replace(bold, QStringLiteral("\\1"));
    text.replace(underline, QStringLiteral("\\1\\2"));
    return text;
}

}  // namespace orvanta
