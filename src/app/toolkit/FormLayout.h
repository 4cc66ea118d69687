#pragma once

#include "plot/Colours.h"

#include <QHash>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <initializer_list>

namespace orvanta {

class Label;

// A form's controls as a table, one row per control, read by one builder: what a form
// looks like can be checked against its design row by row.
namespace layout {

enum class Kind { Frame, Picture, Listing, Label, TextBox, ScrollBar, Button };

enum Flag : unsigned {
    None = 0,
    Centred = 1u << 0,
    WordWrap = 1u << 1,
    FitText = 1u << 2,  // a one-line label sized to its caption
    FitHeight = 1u << 3,  // a wrapping label whose height follows its caption
    Border = 1u << 4,
    Bold = 1u << 5,
    Disabled = 1u << 6,
    Hidden = 1u << 7,
    Underline = 1u << 8,
};

// The designed font and colours of the container.
constexpr std::uint32_t kInherit = 0xFFFFFFFFu;

struct Row {
    Kind kind;
    const char* name;  // objectName; control arrays as "Label1_0"
    const char* in;  // name of the container built by an earlier row; nullptr: the form
    int left, top, width, height;  // twips, relative to the container
    const char* caption;
    unsigned flags = None;
    const char* tip = nullptr;
    std::uint32_t fore = kInherit;
    std::uint32_t back = kInherit;
    double points = 0.0;  // 0: the container's font
};

// The built controls by name.
class Controls {
public:
    template <typename T>
    T* get(const char* name) const
    {
        return qobject_cast<T*>(m_byName.value(QLatin1String(name)));
    }
    QWidget* widget(const char* name) const { return m_byName.value(QLatin1String(name)); }
    void add(QWidget* w) { m_byName.insert(w->objectName(), w); }

private:
    QHash<QString, QWidget*> m_byName;
};

// Creates the controls of rows on form, in the order of the rows.
Controls build(QWidget* form, std::initializer_list<Row> rows);

// The one way a label is made: name, place in twips, caption and flags.
Label* createLabel(QWidget* parent, const QString& name, const QRect& place, const QString& caption,
                   unsigned flags, std::uint32_t fore = kInherit, std::uint32_t back = kInherit,
                   double points = 0.0);

// Opaque background in a colour code.
void setBackground(QWidget* widget, std::uint32_t code);

}  // namespace layout

}  // namespace orvanta
