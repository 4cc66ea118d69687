#pragma once

#include <QFrame>

namespace orvanta {

// A container drawn as a captionless group box: an etched border whose top edge runs
// half a text line below the frame's top, on an opaque background, so a frame in front
// hides what lies behind it.
class Frame : public QFrame {
    Q_OBJECT
public:
    explicit Frame(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace orvanta
