#pragma once

#include "tables/BuildSettings.h"

#include <QObject>
#include <QString>

#include <string_view>
#include <vector>

class QBoxLayout;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;
class QWidget;

namespace orvanta {

// "Letter", "A4": a paper as the window names it everywhere.
QString PaperName(tables::Paper paper);

// The Build window's option controls: one control per option of the build library's
// option table, each editing the window's settings. The ranges, defaults and help come
// from that table; the controls only show them.
class BuildOptionFields : public QObject {
    Q_OBJECT
public:
    explicit BuildOptionFields(tables::BuildSettings& settings, QObject* parent = nullptr);
    ~BuildOptionFields() override;

    // The settings row above the pages: unit, counts, lengths and paper in a grid.
    QWidget* createSettingsRow(QWidget* parent);
    // The named options' captions and controls, side by side in layout.
    void addFields(QBoxLayout* layout, const std::vector<const char*>& keys, QWidget* parent);

    // The control that edits an option ("unit", "ribs", ...), or nullptr.
    QWidget* field(std::string_view key) const;

    // The controls show the settings; ranges that hang on the radius or the unit follow.
    void showSettings();
    // Brings values that left their range (a smaller dish) back into it, saying so beside
    // each control changed.
    void clampSettings();

    // The control's edit was abandoned: what was said beside it about a value not taken goes.
    void forgetRefusal(const QWidget* control);

    // What is shown beside the option's control about a value not taken; empty: nothing.
    QString refusalText(std::string_view key) const;

    // The ring pieces are left to the paper ("auto", the box at 0): the settings' count is
    // then not the user's and is chosen for each dish and paper.
    bool autoPieces() const { return m_autoPieces; }

signals:
    // The user changed a setting and it was taken.
    void settingsChanged();
    // A value was refused; text says which and why.
    void refused(const QString& text);

private:
    struct Field;
    void createField(const char* key, QWidget* parent);
    void fieldEdited(std::size_t index);
    void convertLengths(tables::LengthUnit from);
    void refuse(const Field& field, const QString& text);
    QString allowedText(const Field& field) const;
    QString shownNumber(const Field& field, double value) const;

    tables::BuildSettings& m_settings;
    std::vector<Field> m_fields;
    bool m_showing = false;  // the controls are being set from the settings
    bool m_autoPieces = true;
};

}  // namespace orvanta
