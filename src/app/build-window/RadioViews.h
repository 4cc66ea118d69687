#pragma once

#include "drawing/PatternPicture.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <vector>

namespace orvanta {

// The pattern picture (that of orvanta-build pattern), scaled to the widget with its
// proportions kept.
class PatternPictureView : public QWidget {
    Q_OBJECT
public:
    explicit PatternPictureView(QWidget* parent = nullptr);
    void setView(drawing::PatternView view);
    void clear();
    bool hasView() const { return m_hasView; }
    const drawing::PatternView& view() const { return m_view; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    drawing::PatternView m_view;
    bool m_hasView = false;
    QImage m_image;  // at the widget's size; painted again only when that or the view changes
};

// The aperture efficiency's factors as bars from 0 to 1, each with its value, the product last.
class EfficiencyBars : public QWidget {
    Q_OBJECT
public:
    struct Bar {
        QString caption;
        double value;  // 0..1
    };
    explicit EfficiencyBars(QWidget* parent = nullptr);
    void setBars(std::vector<Bar> bars);
    void clear();
    const std::vector<Bar>& bars() const { return m_bars; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int rowHeight() const;
    std::vector<Bar> m_bars;
};

}  // namespace orvanta
