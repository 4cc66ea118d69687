/*
 * Adds captions that size themselves, colour codes and a click signal to QLabel. The setters store
 * a mode where a later step needs it, then call applyAlignment or applyAutoSize, which work out
 * the result from the stored fields. A change of caption, border, mode or font therefore ends in a
 * new fit. A click is put together from a left press, remembered in m_pressed, and the release
 * that follows it.
 */
#include "Label.h"

#include "plot/Colours.h"

#include <QEvent>
#include <QMouseEvent>

namespace orvanta {

Label::Label(const QString& caption, QWidget* parent)
    : QLabel(parent)
{
    // Captions are shown as written: no rich text, no "&" access keys.
    setTextFormat(Qt::PlainText);
    setText(caption);
    applyAlignment();
}

void Label::setCaption(const QString& caption)
{
    setText(caption);
    applyAutoSize();
}

void Label::setCentred(bool centred)
{
    m_centred = centred;
    applyAlignment();
}

void Label::setAutoSize(AutoSize mode)
{
    m_autoSize = mode;
    // FitHeight needs wrapping and FitText a single line, so each forces its own setting; Off
    // leaves the wrapping as it was.
    setWordWrap(mode == AutoSize::FitHeight || (mode == AutoSize::Off && wordWrap()));
    applyAutoSize();
}

void Label::setBorder(bool single)
{
    m_border = single;
    if (single) {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(1);
    } else {
        setFrameStyle(QFrame::NoFrame);
    }
    // The vertical alignment depends on the border, and the frame's width counts towards the
    // fitted size, so both are worked out again.
    applyAlignment();
    applyAutoSize();
}

void Label::setForeColor(std::uint32_t code)
{
    m_foreColor = code;
    QPalette p = palette();
    const QColor colour = colourFromCode(code);
    // The disabled group is left alone, so a disabled label still shows the palette's own disabled
    // text colour.
    p.setColor(QPalette::Active, QPalette::WindowText, colour);
    p.setColor(QPalette::Inactive, QPalette::WindowText, colour);
    setPalette(p);
}

void Label::setBackColor(std::uint32_t code)
{
    m_backColor = code;
    QPalette p = palette();
    p.setColor(QPalette::Window, colourFromCode(code));
    setPalette(p);
    setAutoFillBackground(true);
}

void Label::setUnderline(bool on)
{
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
}

void Label::setBold(bool on)
{
    QFont f = font();
    f.setBold(on);
    setFont(f);
}

void Label::setPointingHand(bool on)
{
    if (on)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void Label::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) m_pressed = true;
    QLabel::mousePressEvent(event);
}

void Label::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click =
        m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // A release ends the press even outside the label, so a press dragged away cannot turn a later
    // release into a click.
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    if (click && isEnabled()) emit Click();
}

void Label::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // This also refits the label after setBold and setUnderline, which only set the font.
    if (event->type() == QEvent::FontChange) applyAutoSize();
}

void Label::applyAlignment()
{
    // Captions sit at the top of their box; a bordered box shows a single value, which
    // reads better centred vertically.
    const Qt::Alignment vertical = m_border ? Qt::AlignVCenter : Qt::AlignTop;
    setAlignment(vertical | (m_centred ? Qt::AlignHCenter : Qt::AlignLeft));
}

void Label::applyAutoSize()
{
    switch (m_autoSize) {
    case AutoSize::Off:
        break;
    case AutoSize::FitText:
        resize(sizeHint());
        break;
    case AutoSize::FitHeight:
        resize(width(), heightForWidth(width()));
        break;
    }
}

}  // namespace orvanta
