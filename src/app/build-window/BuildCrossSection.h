#pragma once

#include "BuildPreview.h"

#include "tables/BuildSettings.h"

#include <optional>

namespace orvanta {

// The receiver the Performance page traces, as the section draws it; lengths in the dish's
// unit, the height that of its centre above the vertex.
struct SectionReceiver {
    enum class Shape { Flat, Ball, Pot };
    Shape shape = Shape::Flat;
    QString name;  // "disc", "square", "ball", "pot"
    double size = 0;
    double height = 0;
    double potHeight = 0;
};

// The dish cut through its axis, to scale: the parabola from rim to rim, the focus with the
// rays from the rims, the rim angle, and how far the focus lies above (or below) the rim.
// A focus far above a shallow dish is drawn as an arrow with its distance.
class BuildCrossSection : public BuildPicture {
    Q_OBJECT
public:
    explicit BuildCrossSection(QWidget* parent = nullptr);

    void setSettings(const tables::BuildSettings& settings, const std::string& sep);
    void setReceiver(std::optional<SectionReceiver> receiver);
    const std::optional<SectionReceiver>& receiver() const { return m_receiver; }
    // The receiver's words beside it, empty without one.
    const QString& receiverLabel() const { return m_receiverLabel; }

    // The texts drawn beside the section, for a reader that cannot see it.
    const QStringList& labels() const { return m_labels; }
    // True when the focus is too far above the dish to be drawn to scale with it.
    bool focusAsArrow() const { return m_focusAsArrow; }

protected:
    void paintContent(QPainter& painter, const QRectF& target, double pixelsPerMm) override;

private:
    double m_radius = 0;
    double m_depth = 0;
    double m_focal = 0;
    bool m_focusAsArrow = false;
    QStringList m_labels;  // focal length, rim angle, focus above the rim
    std::optional<SectionReceiver> m_receiver;
    QString m_receiverLabel;
    std::string m_sep = ".";
    std::string m_unit;
};

}  // namespace orvanta
