#pragma once

// orvanta-build called in the test's own process, and its CSV rows read back.
#include <QString>
#include <QStringList>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tools/orvanta-build/BuildTool.h"

namespace orvanta::test {

struct Run {
    int code;
    std::string out, err;
};

inline Run buildTool(const std::vector<std::string>& args, const std::string& sep = ".")
{
    std::ostringstream out, err;
    const int code = tools::RunBuildTool(args, sep, out, err);
    return {code, out.str(), err.str()};
}

inline std::vector<QStringList> csvLines(const std::string& text)
{
    std::vector<QStringList> lines;
    const QString all = QString::fromStdString(text);
    for (const QString& line : all.split("\r\n", Qt::SkipEmptyParts)) lines.push_back(line.split(','));
    return lines;
}

// The value of the quantity row with this key (and unit); NaN where there is none, or it is
// empty.
inline double value(const std::vector<QStringList>& rows, const QString& key, const QString& unit = {})
{
    for (const QStringList& r : rows)
        if (r.size() == 3 && r[0] == key && (unit.isEmpty() || r[2] == unit))
            return r[1].isEmpty() ? std::nan("") : r[1].toDouble();
    return std::nan("");
}

}  // namespace orvanta::test
