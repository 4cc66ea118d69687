/*
 * Builds a form's widgets from a table of rows. For each row, build finds the parent, either the
 * form or a container that an earlier row made, and create makes the widget, places it and applies
 * the row's font, colours, tip and state. Labels go through createLabel, which does its own
 * placing and styling and can also be called directly. The finished widgets are returned in a
 * Controls table, keyed by object name.
 */
#include "FormLayout.h"

#include "CommandButton.h"
#include "Frame.h"
#include "HScrollBar.h"
#include "InterfaceFonts.h"
#include "Label.h"
#include "TextBox.h"

#include "plot/DrawingSurface.h"
#include "plot/Twips.h"

#include <QPlainTextEdit>

namespace orvanta::layout {

void setBackground(QWidget* widget, std::uint32_t code)
{
    // Only the Window role of the widget's palette is replaced; auto-fill is what makes a plain
    // child widget paint it.
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, colourFromCode(code));
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

namespace {

// A row's own font; the font comes before any sizing to the caption.
void applyFont(QWidget* w, unsigned flags, double points)
{
    // A row with no size and neither Bold nor Underline sets no font, so the widget keeps
    // inheriting its container's. Bold with no size gives a bold font of 8.25 points.
    if (points <= 0.0 && !(flags & (Bold | Underline))) return;
    QFont font = interfaceFont(points > 0.0 ? points : 8.25, flags & Bold);
    font.setUnderline(flags & Underline);
    w->setFont(font);
}

}  // namespace

Label* createLabel(QWidget* parent, const QString& name, const QRect& place, const QString& caption,
                   unsigned flags, std::uint32_t fore, std::uint32_t back, double points)
{
    auto* label = new Label(caption, parent);
    label->setObjectName(name);
    label->setGeometry(place);
    applyFont(label, flags, points);
    if (flags & WordWrap) label->setWordWrap(true);
    if (flags & Centred) label->setCentred(true);
    if (flags & Border) label->setBorder(true);
    if (fore != kInherit) label->setForeColor(fore);
    if (back != kInherit) label->setBackColor(back);
    // Sizing comes last because it measures the caption with the font, wrapping and border set
    // above. With both fit flags given, FitText wins, and it also turns word wrap off.
    if (flags & FitText)
        label->setAutoSize(Label::AutoSize::FitText);
    else if (flags & FitHeight)
        label->setAutoSize(Label::AutoSize::FitHeight);
    return label;
}

namespace {

QWidget* create(const Row& row, QWidget* parent)
{
    const QString name = QString::fromLatin1(row.name);
    const QString caption = row.caption ? QString::fromUtf8(row.caption) : QString();
    const QRect place = twipsRect(row.left, row.top, row.width, row.height);
    QWidget* w = nullptr;
    switch (row.kind) {
    case Kind::Frame:
        w = new Frame(parent);
        break;
    case Kind::Picture: {
        auto* picture = new DrawingSurface(parent);
        if (row.back != kInherit) picture->setBackColor(row.back);
        w = picture;
        break;
    }
    case Kind::Listing:
        w = new QPlainTextEdit(parent);
        break;
    case Kind::Label:
        w = createLabel(parent, name, place, caption, row.flags, row.fore, row.back, row.points);
        break;
    case Kind::TextBox:
        w = new TextBox(parent);
        break;
    case Kind::ScrollBar:
        w = new HScrollBar(parent);
        break;
    case Kind::Button:
        w = new CommandButton(caption, parent);
        break;
    }
    w->setObjectName(name);
    // createLabel has already placed the label; setting the geometry again would undo its fit to
    // the caption.
    if (row.kind != Kind::Label) {
        w->setGeometry(place);
        applyFont(w, row.flags, row.points);
        if (row.back != kInherit && row.kind != Kind::Picture) setBackground(w, row.back);
    }
    if (row.tip) w->setToolTip(QString::fromUtf8(row.tip));
    if (row.flags & Disabled) w->setEnabled(false);
    // An explicit hide lasts when the form is shown, so the control stays out of sight until it is
    // shown itself.
    if (row.flags & Hidden) w->hide();
    return w;
}

}  // namespace

Controls build(QWidget* form, std::initializer_list<Row> rows)
{
    Controls controls;
    for (const Row& row : rows) {
        QWidget* parent = row.in ? controls.widget(row.in) : form;
        Q_ASSERT_X(parent, "layout::build", "a container must come before its controls");
        // The object name is the key, so a second row with the same name would take the first
        // one's place in the table.
        controls.add(create(row, parent));
    }
    return controls;
}

}  // namespace orvanta::layout
