/*
 * Turns a table into ready strings when it is set, so that painting, measuring and copying its
 * cells need no formatting again. The strings are made inside a model reset, and the reset signal
 * has the view fit its columns, on which its size hint depends. Copying by key or by menu takes
 * one path: the view gathers row numbers, the model joins those rows into tab-separated lines, and
 * the view puts them on the clipboard. Saving is only announced by a signal.
 */
#include "BuildTable.h"

#include "app/toolkit/ViewText.h"

#include "tables/TableFormat.h"

#include <QClipboard>
#include <QHeaderView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStyle>

#include <algorithm>

namespace orvanta {

using tables::Cell;
using tables::Quantity;
using tables::TableKind;

namespace {

// The library's plain ASCII unit symbols as people write them: in², in³, °.
QString unitText(std::string_view symbol)
{
    // Only a symbol that is exactly "deg" becomes the degree sign; the powers are replaced
    // wherever they stand, so "in^2" gives "in²" and a symbol without either passes through
    // unchanged.
    QString text = FromView(symbol);
    if (text == QLatin1String("deg")) return QStringLiteral("°");
    text.replace(QLatin1String("^2"), QStringLiteral("²"));
    text.replace(QLatin1String("^3"), QStringLiteral("³"));
    return text;
}

// The kind of quantity is tested before the number, because a text cell is shown by its label or
// symbol whether or not it has a number. After that a missing number gives "none", so both
// dereferences below it are reached only with a value present.
QString cellText(const Cell& cell, const std::string& sep)
{
    if (cell.quantity == Quantity::Text) {
        // A text cell is a row's label, or a unit symbol in the properties' unit column.
        if (!cell.label.empty()) return FromView(cell.label);
        return unitText(cell.text);
    }
    if (!cell.number) return QStringLiteral("none");
    // Counts are written whole, without the user's decimal separator; the other numbers get three
    // decimals with it.
    if (cell.quantity == Quantity::Count) return QString::fromStdString(tables::ExactNumber(*cell.number));
    return QString::fromStdString(tables::ThreeDecimals(*cell.number, sep));
}

// The unit follows the heading in brackets, as in "Area (in²)"; a quantity whose symbol is empty
// keeps the bare heading rather than an empty pair of brackets.
QString headingText(const tables::Column& column, tables::LengthUnit unit)
{
    QString heading = FromView(column.heading);
    const QString symbol = unitText(tables::UnitSymbol(column.quantity, unit));
    if (!symbol.isEmpty()) heading += QStringLiteral(" (%1)").arg(symbol);
    return heading;
}

// Cells drawn with one text run each: the style's own item painting lays every text out
// twice (to size and to elide it), which in a table of numbers costs most of a repaint.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The text is taken out of the option before the style draws the item, so the style paints the
    // cell without it, selection included, and the text is then drawn once on top. Nothing here
    // shortens a text that is too long: it relies on fitColumns having made the column wide
    // enough.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        // Taken off both sides, this is 2 * frame margin + 2 pixels, while fitColumns adds 2 *
        // frame margin + 12 to the widest text it measured, so such a text keeps 10 pixels to
        // spare.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QPalette::ColorGroup group =
            opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        // The painter is shared with the cells drawn after this one, so pen, font and brush must
        // be put back at the end.
        painter->save();
        painter->setPen(opt.palette.color(
            group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(opt.font);
        painter->drawText(opt.rect.adjusted(margin, 0, -margin, 0), static_cast<int>(opt.displayAlignment),
                          text);
        // The current cell framed, so the keys' place in a row-selecting table is seen.
        if (opt.state & QStyle::State_HasFocus) {
            painter->setPen(
                QPen(opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                 : QPalette::Highlight),
                     1, Qt::DotLine));
            painter->setBrush(Qt::NoBrush);
            // The half pixels put the one pixel pen on pixel centres; the larger inset at right
            // and bottom keeps the frame inside the cell, where a neighbour's painting does not
            // cover it.
            painter->drawRect(QRectF(opt.rect).adjusted(0.5, 0.5, -1.5, -1.5));
        }
        painter->restore();
    }
};

}  // namespace

BuildTableModel::BuildTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void BuildTableModel::setTable(tables::Table table, std::string sep)
{
    // The texts, including the two corrections below, must be complete before endResetModel: its
    // signal makes a connected BuildTableView measure them at once.
    beginResetModel();
    m_table = std::move(table);
    m_sep = std::move(sep);
    m_texts.clear();
    m_texts.reserve(m_table.cells.size());
    // One text per cell in the order of the table's cells, row after row: row r, column c is at r
    // * columns + c. With 3 columns, row 2 starts at 6 and its unit is at 8. data and tabSeparated
    // index by the same rule.
    for (const Cell& cell : m_table.cells) m_texts.push_back(cellText(cell, m_sep));
    // A quantity that does not exist is "none", without a unit after it.
    if (m_table.kind == TableKind::Properties && m_table.columns.size() == 3)
        for (int row = 0; row < rowCount(); ++row)
            if (!m_table.cell(static_cast<std::size_t>(row), 1).number)
                m_texts[static_cast<std::size_t>(row) * 3 + 2].clear();
    // The mark goes on the shown text of column 0 only. The table's own cell keeps its key, from
    // which isIdealLimit goes on recognising the row.
    for (int row = 0; row < rowCount(); ++row)
        if (isIdealLimit(row))
            m_texts[static_cast<std::size_t>(row) * m_table.columns.size()] += QStringLiteral(" *");
    endResetModel();
}

int BuildTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_table.rowCount());
}

int BuildTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_table.columns.size());
}

QVariant BuildTableModel::data(const QModelIndex& index, int role) const
{
    // Indexes past the end are refused here because the vector access below does no checking of
    // its own.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const Cell& cell =
        m_table.cell(static_cast<std::size_t>(index.row()), static_cast<std::size_t>(index.column()));
    switch (role) {
    case Qt::DisplayRole:
        return m_texts[static_cast<std::size_t>(index.row()) * m_table.columns.size()
                       + static_cast<std::size_t>(index.column())];
    case Qt::TextAlignmentRole:
        // Texts read from the left, numbers line up on the right.
        return QVariant::fromValue(Qt::AlignVCenter
                                   | (cell.quantity == Quantity::Text ? Qt::AlignLeft : Qt::AlignRight));
    default:
        return {};
    }
}

// Goes by the key in the first cell's text, not by the label the user reads, so rewording a label
// does not lose the mark. Rows out of range and tables of another kind give false.
bool BuildTableModel::isIdealLimit(int row) const
{
    if (m_table.kind != TableKind::Properties || row < 0 || row >= rowCount()) return false;
    // rfind with position 0 can match only at the start, so this is a prefix test that does not
    // search the rest of the key.
    const std::string_view key = m_table.cell(static_cast<std::size_t>(row), 0).text;
    return key.rfind("spot_", 0) == 0 || key.rfind("concentration_", 0) == 0;
}

QVariant BuildTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    // A word a line keeps a column of short numbers narrow; the properties' heads are short.
    QString heading = headingText(m_table.columns[static_cast<std::size_t>(section)], m_table.unit);
    // fitColumns splits the head at these line breaks and measures each line by itself.
    // tabSeparated builds its heads from headingText instead, so none of the breaks reach the
    // clipboard.
    if (m_table.kind != TableKind::Properties) heading.replace(QLatin1Char(' '), QLatin1Char('\n'));
    return heading;
}

// Rows come out in the order given, and repeated if given twice; numbers outside the table are
// skipped. With no valid row the result is the line of heads alone. The last line too ends in a
// line break.
QString BuildTableModel::tabSeparated(const QList<int>& rows) const
{
    QStringList lines;
    QStringList heads;
    for (const tables::Column& c : m_table.columns) heads << headingText(c, m_table.unit);
    lines << heads.join(QLatin1Char('\t'));
    for (int row : rows) {
        if (row < 0 || row >= rowCount()) continue;
        QStringList fields;
        for (std::size_t c = 0; c < m_table.columns.size(); ++c)
            fields << m_texts[static_cast<std::size_t>(row) * m_table.columns.size() + c];
        lines << fields.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

BuildTableView::BuildTableView(QWidget* parent)
    : QTableView(parent)
{
    setItemDelegate(new CellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAlternatingRowColors(true);
    setWordWrap(false);
    // Tab goes on to the next control, as everywhere else; the arrows move in the table.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    // Columns as wide as their texts: the room left over stays beside the table.
    horizontalHeader()->setStretchLastSection(false);
    // Rows of one height: the view need not measure every row of a long table.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
}

// The columns are fitted right away as well as on each later reset, since the model may have been
// filled before it was given to the view.
void BuildTableView::setModel(QAbstractItemModel* model)
{
    QTableView::setModel(model);
    if (model) connect(model, &QAbstractItemModel::modelReset, this, &BuildTableView::fitColumns);
    fitColumns();
}

// Works on the texts as the model hands them out, so a mark added to a label or a wrapped head is
// measured as shown. Each column gets the widest of its head lines and its longest texts, and
// never less than the padding.
void BuildTableView::fitColumns()
{
    const QAbstractItemModel* m = model();
    if (!m) return;
    // Digits are equally wide, so the texts with the most characters are the widest; only
    // those are measured, which keeps a table of a thousand rows quick to refill.
    const QFontMetrics cells(font());
    const QFontMetrics heads(horizontalHeader()->font());
    const int padding = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 12;
    for (int c = 0; c < m->columnCount(); ++c) {
        int width = padding;
        for (const QString& line : m->headerData(c, Qt::Horizontal).toString().split(QLatin1Char('\n')))
            width = std::max(width, heads.horizontalAdvance(line) + padding);
        // Keeps up to 8 texts of the greatest length found so far. For "9.500", "12.250", "10.125"
        // the second text, 6 characters against 5, clears the list, the third joins it, and two
        // texts are measured instead of three.
        qsizetype longest = 0;
        QStringList candidates;
        for (int r = 0; r < m->rowCount(); ++r) {
            const QString text = m->index(r, c).data().toString();
            if (text.size() > longest) {
                longest = text.size();
                candidates.clear();
            }
            if (text.size() == longest && candidates.size() < 8) candidates << text;
        }
        for (const QString& text : candidates)
            width = std::max(width, cells.horizontalAdvance(text) + padding);
        setColumnWidth(c, width);
    }
    // sizeHint adds up the column widths, so a layout has to be told to ask for it again.
    updateGeometry();
}

// Room for the vertical scroll bar is counted whether or not it is showing, so its appearing does
// not cover the last column.
QSize BuildTableView::sizeHint() const
{
    int width = 2 * frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    if (const QAbstractItemModel* m = model())
        for (int c = 0; c < m->columnCount(); ++c) width += columnWidth(c);
    return {width, QTableView::sizeHint().height()};
}

// Sorted because the selection model lists rows in the order of its selection ranges, not from top
// to bottom.
QList<int> BuildTableView::selectedRowNumbers() const
{
    QList<int> rows;
    if (const QItemSelectionModel* selection = selectionModel())
        for (const QModelIndex& index : selection->selectedRows()) rows << index.row();
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty() && model())
        for (int r = 0; r < model()->rowCount(); ++r) rows << r;
    return rows;
}

// Does nothing, and leaves the clipboard as it was, when the view holds a model other than
// BuildTableModel.
void BuildTableView::copyRows(bool all)
{
    const auto* table = qobject_cast<const BuildTableModel*>(model());
    if (!table) return;
    QList<int> rows;
    if (all)
        for (int r = 0; r < table->rowCount(); ++r) rows << r;
    else
        rows = selectedRowNumbers();
    QApplication::clipboard()->setText(table->tabSeparated(rows));
}

// Copy is caught before the base class sees it, which would put only the current cell on the
// clipboard.
void BuildTableView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copyRows(false);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// The menu deletes itself when closed, so a caller must not keep the pointer beyond that. The
// callbacks are held by copy because the menu outlives this call, and parent is the context of
// each connection, so that none of them runs after parent is gone.
QMenu* TableMenu(QWidget* parent, const std::function<void(bool all)>& copy,
                 const std::function<void()>& saveCsv)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("mnuTable"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copyRows = menu->addAction(QStringLiteral("&Copy"), parent, [copy] { copy(false); });
    copyRows->setShortcut(QKeySequence::Copy);
    menu->addAction(QStringLiteral("Copy &all"), parent, [copy] { copy(true); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("&Save CSV..."), parent, saveCsv);
    return menu;
}

QMenu* BuildTableView::contextMenu()
{
    return TableMenu(
        this, [this](bool all) { copyRows(all); }, [this] { emit saveCsvRequested(); });
}

void BuildTableView::contextMenuEvent(QContextMenuEvent* event)
{
    // popup returns at once, with the menu still open; it is freed by its own delete-on-close, not
    // here.
    contextMenu()->popup(event->globalPos());
    event->accept();
}

void BuildTableView::focusInEvent(QFocusEvent* event)
{
    // Focus by Tab lands on a cell, so the first arrow key moves from where it is seen.
    if (!currentIndex().isValid() && model() && model()->rowCount() > 0)
        selectionModel()->setCurrentIndex(model()->index(0, 0), QItemSelectionModel::NoUpdate);
    QTableView::focusInEvent(event);
}

}  // namespace orvanta
