/*
 * Supplies the fixed table that describes the Build window's tabs. Five records are pure data,
 * naming option fields, tables and a preview; the last three have no tables or preview and carry a
 * factory that makes the page's widget instead. One table also carries a predicate, which decides
 * from the current settings whether it is shown.
 */
#include "BuildPages.h"

#include "CheckPage.h"
#include "PerformancePage.h"
#include "RadioPage.h"

namespace orvanta {

using tables::TableKind;

namespace {

// The offset of the rib's edge exists only under a sheet of some thickness.
bool hasThickness(const tables::BuildSettings& settings)
{
    // Strictly greater: a thickness of 0 or below hides the offset table, while 0.5 shows it.
    return settings.thickness > 0;
}

}  // namespace

// Built on the first call and shared after that, so the reference stays valid between calls.
// Records are filled by position and must follow the enum's order, since a page's value is its
// index: Petal is 3. The factories spell out their return type because a lambda returning
// PerformancePage* would not convert to the create pointer.
const std::vector<PageRecord>& BuildPages()
{
    // clang-format off
    static const std::vector<PageRecord> pages = {
        {BuildPage::Properties, "Properties", "pageProperties", {"irradiance", "reflectance"},
         {{TableKind::Properties, "grdProperties", "&Dish properties"}},
         PreviewKind::CrossSection, "picSection", sheets::DrawingKind::Template},
        {BuildPage::RibAndHoops, "Rib and Hoops", "pageRibAndHoops", {},
         {{TableKind::Ribs, "grdRibs", "Rib &pieces"}, {TableKind::Hoops, "grdHoops", "Hoop&s"},
          {TableKind::Offset, "grdOffset", "Offset: the rib's e&dge under the sheet", hasThickness}},
         PreviewKind::Rib, "picRib", sheets::DrawingKind::Rib},
        {BuildPage::Rings, "Rings", "pageRings", {},
         {{TableKind::Rings, "grdRings", "Ring &sectors"}},
         PreviewKind::Rings, "picRings", sheets::DrawingKind::Rings},
        {BuildPage::Petal, "Petal", "pagePetal", {},
         {{TableKind::Petals, "grdPetals", "Petal &stations"}},
         PreviewKind::Petal, "picPetal", sheets::DrawingKind::Petal},
        {BuildPage::Templates, "Templates", "pageTemplates", {}, {},
         PreviewKind::AssemblyMap, "picAssembly", sheets::DrawingKind::Template},
        {BuildPage::Performance, "Performance", "pagePerformance", {}, {},
         PreviewKind::None, nullptr, sheets::DrawingKind::Template,
         [](QWidget* parent, Desktop&) -> BuildPageWidget* { return new PerformancePage(parent); }},
        {BuildPage::Check, "Check", "pageCheck", {}, {},
         PreviewKind::None, nullptr, sheets::DrawingKind::Template,
         [](QWidget* parent, Desktop& desktop) -> BuildPageWidget* { return new CheckPage(desktop, parent); }},
        {BuildPage::Radio, "Radio", "pageRadio", {}, {},
         PreviewKind::None, nullptr, sheets::DrawingKind::Template,
         [](QWidget* parent, Desktop&) -> BuildPageWidget* { return new RadioPage(parent); }},
    };
    // clang-format on
    return pages;
}

}  // namespace orvanta
