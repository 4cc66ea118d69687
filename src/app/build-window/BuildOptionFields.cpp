/*
 * Builds the option controls from a fixed table of captions and keeps them in step with one shared
 * BuildSettings, in both directions. Controls are made by key through createSettingsRow or
 * addFields; showSettings then writes ranges and values into them, under a flag that stops the
 * resulting signals from being read as edits. An edit goes the other way: fieldEdited turns the
 * control's value into text, SetOption takes or refuses it, and the result appears in a label
 * beside the control and as a signal. A change of unit also converts the lengths, clamps them and
 * shows everything again, in that order.
 */
#include "BuildOptionFields.h"

#include "app/toolkit/NumberBox.h"
#include "app/toolkit/ViewText.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace orvanta {

using tables::BuildSettings;
using tables::OptionInfo;
using tables::OptionKind;

namespace {

// Every option control: the option it edits, its caption with one access key, its name.
// The keys keep clear of the menus' (F, V, H) and of every page's own.
struct FieldRow {
    // Must be a key of the option table: createField looks it up there and throws when it is not
    // found.
    const char* key;
    const char* caption;
    const char* name;  // "Spokes": lblSpokes with txtSpokes (cboUnit for a list)
};

// clang-format off
constexpr FieldRow kFieldRows[] = {
    {"unit",        "&Unit",            "Unit"},
    {"ribs",        "Spo&kes",          "Spokes"},
    {"pieces",      "Pieces per rin&g", "Pieces"},
    {"petals",      "Peta&ls",          "Petals"},
    {"stations",    "St&ations",        "Stations"},
    {"hole",        "Ce&ntral hole",    "Hole"},
    {"thickness",   "Sheet &thickness", "Thickness"},
    {"seam",        "Seam allo&wance",  "Seam"},
    {"paper",       "Pape&r",           "Paper"},
    {"overlap",     "Page &overlap",    "Overlap"},
    {"irradiance",  "&Irradiance",      "Irradiance"},
    {"reflectance", "Refle&ctance",     "Reflectance"},
};
// clang-format on
// The settings row: the first ten, in reading order.
constexpr int kSettingsRowFields = 10;
// Counted in options, each taking two grid columns (caption and control), so ten options fill two
// rows.
constexpr int kSettingsColumns = 5;
// The pieces box at this value leaves the count to the paper, as `--pieces auto` does.
constexpr int kAutoPieces = 0;

const FieldRow& rowFor(std::string_view key)
{
    for (const FieldRow& r : kFieldRows)
        if (key == r.key) return r;
    throw std::logic_error("no control for the build option " + std::string(key));
}

// Decides a decimal box's precision, its unit suffix and whether a change of unit converts its
// value; the callers ask it only about options with a decimal box.
bool isLength(const OptionInfo& o)
{
    return o.scale != tables::RangeScale::Fixed;
}

int decimalsFor(const OptionInfo& o, tables::LengthUnit unit)
{
    if (isLength(o)) return tables::LengthDecimals(unit);
    return o.key == "irradiance" ? 1 : 3;
}

// A range a box with this many decimals can hold without leaving it: the ends rounded
// inwards, an open end one step inside.
std::pair<double, double> boxRange(const tables::Range& r, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    const double step = 1 / scale;
    // The 1e-9 absorbs floating-point error: 0.07 * 100 comes out slightly above 7, and a bare
    // ceil would make the lower end 0.08.
    double lo = std::ceil(r.min * scale - 1e-9) / scale;
    double hi = std::floor(r.max * scale + 1e-9) / scale;
    // An open end moves only if rounding left it on the limit. With one decimal, a range from 0
    // (excluded) to 12.34 gives 0.1 to 12.3: the lower end steps off 0, the upper is already
    // inside.
    if (!r.minIncluded && lo <= r.min) lo += step;
    if (!r.maxIncluded && hi >= r.max) hi -= step;
    // A range narrower than a step can cross over: 0.12 to 0.18 at one decimal gives 0.2 and 0.1.
    // Both ends then become 0.2, since std::clamp needs its bounds in order.
    return {lo, std::max(lo, hi)};
}

}  // namespace

QString PaperName(tables::Paper paper)
{
    return Capitalised(tables::PaperKey(paper));
}

// One option's widgets. createField sets exactly one of list, whole and number, and the other code
// tells the kind of control by which is not null. The widgets belong to their Qt parent, so a
// Field can be copied freely.
struct BuildOptionFields::Field {
    const OptionInfo* option = nullptr;
    QLabel* label = nullptr;
    QComboBox* list = nullptr;
    QSpinBox* whole = nullptr;
    QDoubleSpinBox* number = nullptr;
    QLabel* refusal = nullptr;  // beside the control: a value that was not taken

    QWidget* widget() const
    {
        if (list) return list;
        if (whole) return whole;
        return number;
    }
};

BuildOptionFields::BuildOptionFields(BuildSettings& settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
{
    // Fields are reached by index from their signals; the vector never moves them.
    m_fields.reserve(std::size(kFieldRows));
}

// Defined here because destroying the vector needs the complete Field, which the header only
// declares.
BuildOptionFields::~BuildOptionFields() = default;

QWidget* BuildOptionFields::createSettingsRow(QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("fraSettings"));
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < kSettingsRowFields; ++i) {
        createField(kFieldRows[i].key, row);
        // Each row of options takes two grid rows, the lower for refusals. Option 7 gives r = 1
        // and c = 4: caption at row 2, column 4, control in column 5, refusal on row 3 under both.
        const int r = i / kSettingsColumns;
        const int c = 2 * (i % kSettingsColumns);
        grid->addWidget(m_fields.back().label, 2 * r, c, Qt::AlignRight);
        grid->addWidget(m_fields.back().widget(), 2 * r, c + 1);
        grid->addWidget(m_fields.back().refusal, 2 * r + 1, c, 1, 2);
        grid->setColumnStretch(c + 1, 1);
    }
    return row;
}

// Every field appends its widgets to the layout in the order of keys. The new controls show no
// settings until showSettings runs.
void BuildOptionFields::addFields(QBoxLayout* layout, const std::vector<const char*>& keys, QWidget* parent)
{
    for (const char* key : keys) {
        createField(key, parent);
        layout->addWidget(m_fields.back().label);
        layout->addWidget(m_fields.back().widget());
        layout->addWidget(m_fields.back().refusal);
        layout->addSpacing(16);
    }
}

void BuildOptionFields::createField(const char* key, QWidget* parent)
{
    // Growing past the reserved capacity would move the Fields in memory, so it is refused before
    // anything is created.
    if (m_fields.size() == m_fields.capacity()) throw std::logic_error("a build option shown twice");
    const FieldRow& row = rowFor(key);
    Field f;
    f.option = tables::FindOption(key);
    if (!f.option) throw std::logic_error(std::string("no build option ") + key);
    f.label = new QLabel(QString::fromUtf8(row.caption), parent);
    f.label->setObjectName(QStringLiteral("lbl") + QString::fromUtf8(row.name));
    // A caption is never cut: the row gives up the boxes' room first.
    f.label->setMinimumWidth(f.label->sizeHint().width());
    // The lists are filled in the order of kLengthUnits and kPapers, because showSettings and
    // fieldEdited translate between value and list index by position.
    switch (f.option->kind) {
    case OptionKind::Unit:
        f.list = new QComboBox(parent);
        for (tables::LengthUnit u : tables::kLengthUnits) f.list->addItem(FromView(tables::UnitName(u)));
        break;
    case OptionKind::Paper:
        f.list = new QComboBox(parent);
        for (tables::Paper p : tables::kPapers) f.list->addItem(PaperName(p));
        break;
    case OptionKind::Integer:
    case OptionKind::EvenInteger:
        f.whole = new WholeBox(parent);
        if (f.option->key == "pieces") f.whole->setSpecialValueText(QStringLiteral("auto"));
        break;
    case OptionKind::Number:
        f.number = new NumberBox(parent);
        if (f.option->key == "irradiance") f.number->setSuffix(QStringLiteral(" W/m²"));
        break;
    case OptionKind::DxfVersion:
        throw std::logic_error("the DXF version has no field");
    }
    QWidget* w = f.widget();
    w->setObjectName((f.list ? QStringLiteral("cbo") : QStringLiteral("txt")) + QString::fromUtf8(row.name));
    w->setToolTip(Capitalised(f.option->help)
                  + (f.option->key == "pieces"
                         ? QStringLiteral("; auto: the fewest that keep each piece on one printable page")
                         : QString()));
    // The buddy link makes the caption's access key move the focus to the control.
    f.label->setBuddy(w);
    f.refusal = new QLabel(parent);
    f.refusal->setObjectName(QStringLiteral("lbl") + QString::fromUtf8(row.name) + QStringLiteral("Refused"));
    f.refusal->setWordWrap(true);
    f.refusal->setStyleSheet(QStringLiteral("color: #b00000"));
    f.refusal->hide();
    m_fields.push_back(f);
    // The handlers below find their field by this position, so entries must not be removed or
    // reordered afterwards.
    const std::size_t index = m_fields.size() - 1;
    const auto outOfRange = [this, index](const QString& typed) {
        if (typed.isEmpty()) {
            // Back in range: a refusal stays until a value is taken.
            return;
        }
        const Field& field = m_fields[index];
        refuse(field, QStringLiteral("%1 is not taken: %2").arg(typed, allowedText(field)));
    };
    // A dynamic_cast of a null pointer gives null, so a field with a list passes both lines
    // untouched.
    if (auto* box = dynamic_cast<NumberBox*>(f.number)) box->outOfRange = outOfRange;
    if (auto* box = dynamic_cast<WholeBox*>(f.whole)) box->outOfRange = outOfRange;
    // Connected only now, after the lists are filled: the first item added to an empty combo box
    // changes its current index, which would otherwise count as an edit.
    const auto edited = [this, index] { fieldEdited(index); };
    if (f.list)
        connect(f.list, &QComboBox::currentIndexChanged, this, edited);
    else if (f.whole)
        connect(f.whole, &QSpinBox::valueChanged, this, edited);
    else
        connect(f.number, &QDoubleSpinBox::valueChanged, this, edited);
}

QWidget* BuildOptionFields::field(std::string_view key) const
{
    for (const Field& f : m_fields)
        if (f.option->key == key) return f.widget();
    return nullptr;
}

// Changes the settings and the refusal labels but not the controls' values; showSettings has to
// follow for the boxes to show the result.
void BuildOptionFields::clampSettings()
{
    for (const Field& f : m_fields) {
        if (!f.number) continue;
        const OptionInfo& o = *f.option;
        // An overlap left to its default follows the unit.
        if (o.key == "overlap" && !m_settings.overlap) continue;
        const int decimals = decimalsFor(o, m_settings.unit);
        // Measured against the box's rounded range, not the raw one, so that the value stored is
        // one the box can show exactly.
        const auto [lo, hi] = boxRange(tables::ResolveRange(o, m_settings), decimals);
        const double v = tables::OptionValue(m_settings, o);
        if (v >= lo && v <= hi) continue;
        const double kept = std::clamp(v, lo, hi);
        tables::SetOption(m_settings, o, QString::number(kept, 'f', decimals).toStdString());
        // Said where it happened: a value that no longer fits is not changed in silence.
        refuse(f, QStringLiteral("%1 does not fit: %2 used").arg(shownNumber(f, v), shownNumber(f, kept)));
    }
}

// A length takes its unit from the settings, not from the box's suffix: after a change of unit
// clampSettings runs before showSettings, while the suffix is still the old one.
QString BuildOptionFields::shownNumber(const Field& f, double value) const
{
    if (!f.number) return QString::number(static_cast<long long>(value));
    const OptionInfo& o = *f.option;
    QString text = f.number->locale().toString(value, 'f', decimalsFor(o, m_settings.unit));
    if (isLength(o)) return text + QLatin1Char(' ') + FromView(tables::UnitKey(m_settings.unit));
    return text + f.number->suffix();
}

// Reads the limits from the control itself, so they are those showSettings last set. For pieces
// the box's 0 means auto, so a box from 0 to 40 reads "auto or a whole number from 1 to 40".
QString BuildOptionFields::allowedText(const Field& f) const
{
    if (f.whole) {
        const bool even = f.option->kind == OptionKind::EvenInteger;
        const bool pieces = f.option->key == "pieces";
        return QStringLiteral("%1 from %2 to %3")
            .arg(pieces ? QStringLiteral("auto or a whole number")
                 : even ? QStringLiteral("an even number")
                        : QStringLiteral("a whole number"))
            .arg(pieces ? kAutoPieces + 1 : f.whole->minimum())
            .arg(f.whole->maximum());
    }
    if (!f.number) return {};
    return QStringLiteral("from %1 to %2")
        .arg(shownNumber(f, f.number->minimum()), shownNumber(f, f.number->maximum()));
}

void BuildOptionFields::refuse(const Field& f, const QString& text)
{
    f.refusal->setText(text);
    f.refusal->setVisible(!text.isEmpty());
}

void BuildOptionFields::forgetRefusal(const QWidget* control)
{
    for (const Field& f : m_fields)
        if (f.widget() == control) refuse(f, QString());
}

// Qt's isVisible is also false while a parent is hidden, so the text is empty then too.
QString BuildOptionFields::refusalText(std::string_view key) const
{
    for (const Field& f : m_fields)
        if (f.option->key == key) return f.refusal->isVisible() ? f.refusal->text() : QString();
    return {};
}

void BuildOptionFields::showSettings()
{
    // Setting ranges and values below can emit change signals; with this set, fieldEdited returns
    // at once instead of writing half-updated controls back to the settings.
    m_showing = true;
    const QString unit = QLatin1Char(' ') + FromView(tables::UnitKey(m_settings.unit));
    for (const Field& f : m_fields) {
        const OptionInfo& o = *f.option;
        if (f.list) {
            int index = 0;
            if (o.kind == OptionKind::Unit) {
                for (std::size_t i = 0; i < tables::kLengthUnits.size(); ++i)
                    if (tables::kLengthUnits[i] == m_settings.unit) index = static_cast<int>(i);
            } else {
                for (std::size_t i = 0; i < tables::kPapers.size(); ++i)
                    if (tables::kPapers[i] == m_settings.effectivePaper()) index = static_cast<int>(i);
            }
            f.list->setCurrentIndex(index);
            continue;
        }
        const tables::Range r = tables::ResolveRange(o, m_settings);
        if (f.whole) {
            const bool pieces = o.key == "pieces";
            // Fractional limits are rounded inwards: 2.4 to 9.7 becomes 3 to 9. Pieces starts at 0
            // to leave room for auto.
            f.whole->setRange(pieces ? kAutoPieces : static_cast<int>(std::ceil(r.min)),
                              static_cast<int>(std::floor(r.max)));
            f.whole->setValue(pieces && m_autoPieces ? kAutoPieces
                                                     : static_cast<int>(tables::OptionValue(m_settings, o)));
            continue;
        }
        const int decimals = decimalsFor(o, m_settings.unit);
        const auto [lo, hi] = boxRange(r, decimals);
        // Decimals come first, then the range, then the value: the box rounds limits and value to
        // its current decimals, and setValue clamps to the current range.
        f.number->setDecimals(decimals);
        // A length steps by its last decimal but no finer than 0.01: one decimal gives 0.1, three
        // still give 0.01.
        f.number->setSingleStep(isLength(o)             ? std::pow(10.0, -std::min(decimals, 2))
                                : o.key == "irradiance" ? 50
                                                        : 0.01);
        f.number->setRange(lo, hi);
        if (isLength(o)) f.number->setSuffix(unit);
        f.number->setValue(tables::OptionValue(m_settings, o));
    }
    m_showing = false;
}

void BuildOptionFields::fieldEdited(std::size_t index)
{
    if (m_showing) return;
    const Field& f = m_fields[index];
    const OptionInfo& o = *f.option;
    std::string text;
    if (f.list && o.kind == OptionKind::Unit)
        text = tables::UnitKey(tables::kLengthUnits.at(static_cast<std::size_t>(f.list->currentIndex())));
    else if (f.list)
        text = tables::PaperKey(tables::kPapers.at(static_cast<std::size_t>(f.list->currentIndex())));
    else if (f.whole)
        text = std::to_string(f.whole->value());
    else
        text = QString::number(f.number->value(), 'f', f.number->decimals()).toStdString();
    // Auto is not an option value, so it never reaches SetOption: the settings keep their old
    // count, and settingsChanged still tells listeners of the switch.
    if (o.key == "pieces") {
        m_autoPieces = f.whole->value() == kAutoPieces;
        if (m_autoPieces) {
            refuse(f, QString());
            emit settingsChanged();
            return;
        }
    }
    // Read before SetOption overwrites the unit, as convertLengths needs the old one.
    const tables::LengthUnit before = m_settings.unit;
    if (const auto refused = tables::SetOption(m_settings, o, text)) {
        const QString why = QString::fromStdString(refused->key + " " + refused->message);
        // The label leaves out the option's key because it stands beside the control; the signal's
        // text includes it.
        refuse(f, QString::fromStdString(refused->message));
        emit this->refused(why);
        return;
    }
    refuse(f, QString());
    if (o.kind == OptionKind::Unit) {
        // Old refusals quote limits in the former unit. They are cleared before clampSettings,
        // which may write new ones that must stay.
        for (Field& g : m_fields) refuse(g, QString());
        convertLengths(before);
        clampSettings();
        showSettings();
    }
    emit settingsChanged();
}

// Expects m_settings.unit to be the new unit while the lengths are still numbers in the old one,
// so it must run once per change. From a unit of 25.4 mm to one of 1 mm the factor is 25.4, and
// 0.5 becomes 12.7.
void BuildOptionFields::convertLengths(tables::LengthUnit from)
{
    // The lengths keep their size on the sheet: hole, thickness, seam and a chosen overlap
    // are converted and rounded to what the box shows in the new unit.
    const double factor = tables::MillimetresPerUnit(from) / tables::MillimetresPerUnit(m_settings.unit);
    for (const Field& f : m_fields) {
        const OptionInfo& o = *f.option;
        if (!f.number || !isLength(o)) continue;
        // Storing a converted default would turn it into a chosen overlap that no longer follows
        // the unit.
        if (o.key == "overlap" && !m_settings.overlap) continue;
        const int decimals = decimalsFor(o, m_settings.unit);
        const double v = tables::OptionValue(m_settings, o) * factor;
        tables::SetOption(m_settings, o, QString::number(v, 'f', decimals).toStdString());
    }
}

}  // namespace orvanta
