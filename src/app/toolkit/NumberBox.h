#pragma once

#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QString>
#include <QValidator>

#include <functional>
#include <type_traits>

namespace orvanta {

// A spin box that takes "." and "," alike whatever the locale, and that keeps a number out
// of its range on screen, told to outOfRange, instead of refusing the key silently. In a
// box of decimals either mark is the decimal point (such a box takes no digit grouping);
// in a box of whole numbers that shows its digits grouped, either is the grouping.
template <class Box>
class CheckedBox : public Box {
public:
    using Box::Box;

    // The typed text while it is a number out of the range; empty once it is not.
    std::function<void(const QString&)> outOfRange;

    QValidator::State validate(QString& text, int& pos) const override
    {
        QString mark;
        if constexpr (std::is_same_v<Box, QDoubleSpinBox>)
            mark = this->locale().decimalPoint();
        else if (this->isGroupSeparatorShown())
            mark = this->locale().groupSeparator();
        if (!mark.isEmpty())
            for (QChar& c : text)
                if (c == QLatin1Char('.') || c == QLatin1Char(',')) c = mark.at(0);
        const QValidator::State state = Box::validate(text, pos);
        QString bare = text;
        if (!this->prefix().isEmpty() && bare.startsWith(this->prefix()))
            bare.remove(0, this->prefix().size());
        if (!this->suffix().isEmpty() && bare.endsWith(this->suffix())) bare.chop(this->suffix().size());
        bare = bare.trimmed();
        bool ok = false;
        const double v = this->locale().toDouble(bare, &ok);
        const bool outside = ok && (v < this->minimum() || v > this->maximum());
        if (outOfRange) outOfRange(outside ? bare : QString());
        return outside ? QValidator::Intermediate : state;
    }
};

using NumberBox = CheckedBox<QDoubleSpinBox>;
using WholeBox = CheckedBox<QSpinBox>;

// A page's figure field, "txt" + name: it tells of a value once the edit is left or stepped.
inline NumberBox* MakeNumberBox(QWidget* parent, const QString& name, int decimals, double lo, double hi,
                                const QString& suffix)
{
    auto* box = new NumberBox(parent);
    box->setObjectName(QStringLiteral("txt") + name);
    box->setDecimals(decimals);
    box->setRange(lo, hi);
    box->setSuffix(suffix);
    box->setKeyboardTracking(false);
    return box;
}

}  // namespace orvanta
