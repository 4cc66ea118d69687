#pragma once

#include "drawing/FluxPicture.h"

#include <QImage>
#include <QWidget>

namespace orvanta {

// The flux picture (that of orvanta-build flux), scaled to the widget with its proportions
// kept.
class FluxPictureView : public QWidget {
    Q_OBJECT
public:
    explicit FluxPictureView(QWidget* parent = nullptr);
    void setView(const drawing::FluxView& view);
    void clear();
    bool hasView() const { return m_hasView; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    drawing::FluxView m_view;
    bool m_hasView = false;
    QImage m_cache;  // the picture at the widget's size, painted again only when that changes
};

}  // namespace orvanta
