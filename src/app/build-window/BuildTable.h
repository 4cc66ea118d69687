#pragma once

#include "tables/TableModel.h"

#include <QAbstractTableModel>
#include <QTableView>

class QMenu;

#include <functional>
#include <string>
#include <vector>

namespace orvanta {

// A build table as the window shows it: the column heads with their units, numbers to
// three decimals with the user's decimal separator, "none" where a quantity does not exist.
class BuildTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit BuildTableModel(QObject* parent = nullptr);

    void setTable(tables::Table table, std::string sep);
    const tables::Table& table() const { return m_table; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The rows as tab-separated lines for a spreadsheet, the column heads first: the texts as
    // the table shows them (a CSV file carries the numbers in full).
    QString tabSeparated(const QList<int>& rows) const;

    // A properties row that holds an ideal limit for a perfect mirror (the focal spots and
    // concentrations); its label carries a " *" pointing to the note.
    bool isIdealLimit(int row) const;

private:
    tables::Table m_table;
    std::string m_sep = ".";
    // The texts shown, made once per table: a view asks for each cell at every repaint.
    std::vector<QString> m_texts;
};

// The context menu of a table, shown or not: Copy (copy(false): the rows in question),
// Copy all (copy(true)) and Save CSV....
QMenu* TableMenu(QWidget* parent, const std::function<void(bool all)>& copy,
                 const std::function<void()>& saveCsv);

// A table view whose Copy (Ctrl+C) puts the selected rows on the clipboard, tab-separated.
// Tab leaves it for the next control; its context menu copies and saves.
class BuildTableView : public QTableView {
    Q_OBJECT
public:
    explicit BuildTableView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    // As wide as the columns, so a splitter gives the table its room first.
    QSize sizeHint() const override;

    // The selected rows in order; every row when nothing is selected.
    QList<int> selectedRowNumbers() const;

    // Sizes each column to its head and its longest text.
    void fitColumns();

    // The selected rows (every row when none is) or every row on the clipboard.
    void copyRows(bool all);

    // The context menu: Copy, Copy all, Save CSV...; shown at a right click, built here so
    // it can be driven without one.
    QMenu* contextMenu();

signals:
    // Save CSV... of the context menu: this table alone as a CSV file (or an xlsx workbook).
    void saveCsvRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
};

}  // namespace orvanta
