#pragma once

#include "plot/Colours.h"

#include <QLabel>

#include <cstdint>

namespace orvanta {

// A caption label: plain text at the top of its box, optionally centred, with a single
// sunken border, colours given as 0x00BBGGRR or system colour codes, and a Click on
// mouse release inside it.
class Label : public QLabel {
    Q_OBJECT
public:
    enum class AutoSize {
        Off,  // the box keeps its designed size
        FitText,  // the box shrinks or grows to its one-line caption, keeping its top-left
        FitHeight,  // the width stays, the caption wraps and the height follows it
    };

    explicit Label(const QString& caption = QString(), QWidget* parent = nullptr);

    QString Caption() const { return text(); }
    void setCaption(const QString& caption);

    void setCentred(bool centred);
    void setAutoSize(AutoSize mode);
    AutoSize autoSize() const { return m_autoSize; }
    void setBorder(bool single);

    void setForeColor(std::uint32_t code);
    void setBackColor(std::uint32_t code);  // also makes the label opaque
    std::uint32_t ForeColor() const { return m_foreColor; }
    std::uint32_t BackColor() const { return m_backColor; }

    void setUnderline(bool on);
    void setBold(bool on);
    void setPointingHand(bool on);

signals:
    void Click();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyAlignment();
    void applyAutoSize();

    AutoSize m_autoSize = AutoSize::Off;
    bool m_centred = false;
    bool m_border = false;
    bool m_pressed = false;
    std::uint32_t m_foreColor = colours::kButtonText;
    std::uint32_t m_backColor = colours::kButtonFace;
};

}  // namespace orvanta
