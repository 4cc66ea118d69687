#pragma once

#include "BuildPreview.h"

#include <QString>

#include <vector>

namespace orvanta {

// Intercept against receiver size: the share of the reflected light a receiver of the kind
// traced and of each size catches;
// its context menu copies and saves it as the other pictures' does.
class CatchCurveView : public BuildPicture {
    Q_OBJECT
public:
    explicit CatchCurveView(QWidget* parent = nullptr);
    // diameters and shares alike long; marker: the receiver's size, in the same unit;
    // receiver: its kind ("disc", "square", "ball", "pot"), whose share of the light each is.
    void setCurve(std::vector<double> diameters, std::vector<double> shares, double marker,
                  const QString& unit, const QString& receiver);
    // What the curve's caption says it is.
    QString title() const;
    void clear();
    const std::vector<double>& diameters() const { return m_diameters; }
    const std::vector<double>& shares() const { return m_shares; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintContent(QPainter& painter, const QRectF& target, double penPixelsPerMm) override;

private:
    QString sizeName() const;
    std::vector<double> m_diameters, m_shares;
    double m_marker = 0;
    QString m_unit;
    QString m_receiver = QStringLiteral("disc");
};

}  // namespace orvanta
