#pragma once

#include "BuildPreview.h"

#include <QString>

#include <vector>

namespace orvanta {

// Intercept against receiver size: the share of the reflected light within each diameter;
// its context menu copies and saves it as the other pictures' does.
class CatchCurveView : public BuildPicture {
    Q_OBJECT
public:
    explicit CatchCurveView(QWidget* parent = nullptr);
    // diameters and shares alike long; marker: the receiver's size, in the same unit.
    void setCurve(std::vector<double> diameters, std::vector<double> shares, double marker,
                  const QString& unit, bool ball);
    void clear();
    const std::vector<double>& diameters() const { return m_diameters; }
    const std::vector<double>& shares() const { return m_shares; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintContent(QPainter& painter, const QRectF& target, double penPixelsPerMm) override;

private:
    std::vector<double> m_diameters, m_shares;
    double m_marker = 0;
    QString m_unit;
    bool m_ball = false;
};

}  // namespace orvanta
