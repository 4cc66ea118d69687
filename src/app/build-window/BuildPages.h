#pragma once

// The Build window's pages as one table: each record says what a page holds, and the
// window builds and refreshes every page from it. A page is added by adding its record
// (and its value of BuildPage); a page that is a widget of its own names a factory.

#include "sheets/DrawingSet.h"
#include "tables/BuildSettings.h"
#include "tables/TableModel.h"

#include <vector>

class QWidget;

namespace orvanta {

class BuildPageWidget;
class Desktop;

enum class BuildPage { Properties, RibAndHoops, Rings, Petal, Templates, Performance, Check, Radio };

// What a page shows beside its tables.
enum class PreviewKind {
    None,
    CrossSection,  // the dish to scale, with its focus
    Rib,
    Rings,
    Petal,
    AssemblyMap,  // the template's pages, with Print and the Save buttons
};

struct TableSlot {
    tables::TableKind kind;
    const char* name;  // the view's object name: "grdRibs"
    const char* caption;  // above the table, with its access key
    // Shown only when the settings make the table mean something (the offset needs a
    // sheet thickness); nullptr: always.
    bool (*shown)(const tables::BuildSettings&) = nullptr;
};

struct PageRecord {
    BuildPage page;
    // The tab's text, with no access key: Ctrl+PgUp and Ctrl+PgDn turn the pages and the main
    // window's Build menu opens them, so every letter stays free for the page's own fields.
    const char* caption;
    const char* name;  // the page's object name
    std::vector<const char*> fields;  // option keys edited on the page itself
    std::vector<TableSlot> tables;
    PreviewKind preview;
    const char* previewName;  // "picRib"; nullptr without a preview
    sheets::DrawingKind saves;  // what Save drawing (Ctrl+S) writes from the page
    BuildPageWidget* (*create)(QWidget* parent, Desktop& desktop) = nullptr;  // a page of its own
};

// The pages in tab order; BuildPages()[i].page == BuildPage(i).
const std::vector<PageRecord>& BuildPages();

}  // namespace orvanta
