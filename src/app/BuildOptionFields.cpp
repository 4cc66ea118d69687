#include "BuildOptionFields.h"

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
struct FieldRow {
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
    {"hole",        "Central &hole",    "Hole"},
    {"thickness",   "Sheet &thickness", "Thickness"},
    {"seam",        "Seam allo&wance",  "Seam"},
    {"paper",       "Pape&r",           "Paper"},
    {"overlap",     "Page o&verlap",    "Overlap"},
    {"irradiance",  "&Irradiance",      "Irradiance"},
    {"reflectance", "Re&flectance",     "Reflectance"},
};
// clang-format on
// The settings row: the first ten, in reading order.
constexpr int kSettingsRowFields = 10;
constexpr int kSettingsColumns = 5;

const FieldRow& rowFor(std::string_view key)
{
    for (const FieldRow& r : kFieldRows)
        if (key == r.key) return r;
    throw std::logic_error("no control for the build option " + std::string(key));
}

QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString capitalised(std::string_view text)
{
    QString t = fromView(text);
    if (!t.isEmpty()) t[0] = t[0].toUpper();
    return t;
}

// Decimals shown for a length: about a hundredth of a millimetre in every unit.
int lengthDecimals(tables::LengthUnit unit)
{
    switch (unit) {
    case tables::LengthUnit::Millimetre:
        return 1;
    case tables::LengthUnit::Centimetre:
        return 2;
    case tables::LengthUnit::Inch:
        return 3;
    case tables::LengthUnit::Metre:
    case tables::LengthUnit::Foot:
        return 4;
    }
    return 3;
}

bool isLength(const OptionInfo& o)
{
    return o.scale != tables::RangeScale::Fixed;
}

int decimalsFor(const OptionInfo& o, tables::LengthUnit unit)
{
    if (isLength(o)) return lengthDecimals(unit);
    return o.key == "irradiance" ? 1 : 3;
}

// A range a box with this many decimals can hold without leaving it: the ends rounded
// inwards, an open end one step inside.
std::pair<double, double> boxRange(const tables::Range& r, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    const double step = 1 / scale;
    double lo = std::ceil(r.min * scale - 1e-9) / scale;
    double hi = std::floor(r.max * scale + 1e-9) / scale;
    if (!r.minIncluded && lo <= r.min) lo += step;
    if (!r.maxIncluded && hi >= r.max) hi -= step;
    return {lo, std::max(lo, hi)};
}

}  // namespace

QString PaperName(tables::Paper paper)
{
    return capitalised(tables::PaperKey(paper));
}

struct BuildOptionFields::Field {
    const OptionInfo* option = nullptr;
    QLabel* label = nullptr;
    QComboBox* list = nullptr;
    QSpinBox* whole = nullptr;
    QDoubleSpinBox* number = nullptr;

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

BuildOptionFields::~BuildOptionFields() = default;

QWidget* BuildOptionFields::createSettingsRow(QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("fraSettings"));
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < kSettingsRowFields; ++i) {
        createField(kFieldRows[i].key, row);
        const int r = i / kSettingsColumns;
        const int c = 2 * (i % kSettingsColumns);
        grid->addWidget(m_fields.back().label, r, c, Qt::AlignRight);
        grid->addWidget(m_fields.back().widget(), r, c + 1);
        grid->setColumnStretch(c + 1, 1);
    }
    return row;
}

void BuildOptionFields::addFields(QBoxLayout* layout, const std::vector<const char*>& keys, QWidget* parent)
{
    for (const char* key : keys) {
        createField(key, parent);
        layout->addWidget(m_fields.back().label);
        layout->addWidget(m_fields.back().widget());
        layout->addSpacing(16);
    }
}

void BuildOptionFields::createField(const char* key, QWidget* parent)
{
    if (m_fields.size() == m_fields.capacity()) throw std::logic_error("a build option shown twice");
    const FieldRow& row = rowFor(key);
    Field f;
    f.option = tables::FindOption(key);
    if (!f.option) throw std::logic_error(std::string("no build option ") + key);
    f.label = new QLabel(QString::fromUtf8(row.caption), parent);
    f.label->setObjectName(QStringLiteral("lbl") + QString::fromUtf8(row.name));
    switch (f.option->kind) {
    case OptionKind::Unit:
        f.list = new QComboBox(parent);
        for (tables::LengthUnit u : tables::kLengthUnits) f.list->addItem(fromView(tables::UnitName(u)));
        break;
    case OptionKind::Paper:
        f.list = new QComboBox(parent);
        for (tables::Paper p : tables::kPapers) f.list->addItem(PaperName(p));
        break;
    case OptionKind::Integer:
    case OptionKind::EvenInteger:
        f.whole = new QSpinBox(parent);
        break;
    case OptionKind::Number:
        f.number = new QDoubleSpinBox(parent);
        if (f.option->key == "irradiance") f.number->setSuffix(QStringLiteral(" W/m²"));
        break;
    }
    QWidget* w = f.widget();
    w->setObjectName((f.list ? QStringLiteral("cbo") : QStringLiteral("txt")) + QString::fromUtf8(row.name));
    w->setToolTip(capitalised(f.option->help));
    f.label->setBuddy(w);
    m_fields.push_back(f);
    const std::size_t index = m_fields.size() - 1;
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

void BuildOptionFields::clampSettings()
{
    for (const Field& f : m_fields) {
        if (!f.number) continue;
        const OptionInfo& o = *f.option;
        // An overlap left to its default follows the unit.
        if (o.key == "overlap" && !m_settings.overlap) continue;
        const auto [lo, hi] = boxRange(tables::ResolveRange(o, m_settings), decimalsFor(o, m_settings.unit));
        const double v = tables::OptionValue(m_settings, o);
        if (v < lo || v > hi)
            tables::SetOption(
                m_settings, o,
                QString::number(std::clamp(v, lo, hi), 'f', decimalsFor(o, m_settings.unit)).toStdString());
    }
}

void BuildOptionFields::showSettings()
{
    m_showing = true;
    const QString unit = QLatin1Char(' ') + fromView(tables::UnitKey(m_settings.unit));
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
            f.whole->setRange(static_cast<int>(std::ceil(r.min)), static_cast<int>(std::floor(r.max)));
            f.whole->setValue(static_cast<int>(tables::OptionValue(m_settings, o)));
            continue;
        }
        const int decimals = decimalsFor(o, m_settings.unit);
        const auto [lo, hi] = boxRange(r, decimals);
        f.number->setDecimals(decimals);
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
    if (const auto refused = tables::SetOption(m_settings, o, text)) {
        emit this->refused(QString::fromStdString(refused->key + " " + refused->message));
        return;
    }
    if (o.kind == OptionKind::Unit) {
        clampSettings();
        showSettings();
    }
    emit settingsChanged();
}

}  // namespace orvanta
