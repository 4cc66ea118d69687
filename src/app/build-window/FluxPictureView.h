#pragma once

#include "BuildPreview.h"

#include "drawing/FluxPicture.h"

namespace orvanta {

// The flux picture (that of orvanta-build flux), scaled to the widget with its proportions
// kept; its context menu copies and saves it as the other pictures' does.
class FluxPictureView : public BuildPicture {
    Q_OBJECT
public:
    explicit FluxPictureView(QWidget* parent = nullptr);
    void setView(const drawing::FluxView& view);
    void clear();
    bool hasView() const { return m_hasView; }
    const drawing::FluxView& view() const { return m_view; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintContent(QPainter& painter, const QRectF& target, double penPixelsPerMm) override;

private:
    drawing::FluxView m_view;
    bool m_hasView = false;
};

}  // namespace orvanta
