#include "BuildPages.h"

#include "CheckPage.h"
#include "PerformancePage.h"

namespace orvanta {

using tables::TableKind;

namespace {

// The offset of the rib's edge exists only under a sheet of some thickness.
bool hasThickness(const tables::BuildSettings& settings)
{
    return settings.thickness > 0;
}

}  // namespace

const std::vector<PageRecord>& BuildPages()
{
    // clang-format off
    static const std::vector<PageRecord> pages = {
        {BuildPage::Properties, "Pr&operties", "pageProperties", {"irradiance", "reflectance"},
         {{TableKind::Properties, "grdProperties", "&Dish properties"}},
         PreviewKind::CrossSection, "picSection", sheets::DrawingKind::Template},
        {BuildPage::RibAndHoops, "Ri&b and Hoops", "pageRibAndHoops", {},
         {{TableKind::Ribs, "grdRibs", "Rib &pieces"}, {TableKind::Hoops, "grdHoops", "Hoop&s"},
          {TableKind::Offset, "grdOffset", "Offset: the rib's e&dge under the sheet", hasThickness}},
         PreviewKind::Rib, "picRib", sheets::DrawingKind::Rib},
        {BuildPage::Rings, "Ri&ngs", "pageRings", {},
         {{TableKind::Rings, "grdRings", "Ring &sectors"}},
         PreviewKind::Rings, "picRings", sheets::DrawingKind::Rings},
        {BuildPage::Petal, "P&etal", "pagePetal", {},
         {{TableKind::Petals, "grdPetals", "Petal &stations"}},
         PreviewKind::Petal, "picPetal", sheets::DrawingKind::Petal},
        {BuildPage::Templates, "Te&mplates", "pageTemplates", {}, {},
         PreviewKind::AssemblyMap, "picAssembly", sheets::DrawingKind::Template},
        {BuildPage::Performance, "Per&formance", "pagePerformance", {}, {},
         PreviewKind::None, nullptr, sheets::DrawingKind::Template,
         [](QWidget* parent, Desktop&) -> BuildPageWidget* { return new PerformancePage(parent); }},
        {BuildPage::Check, "Check &quality", "pageCheck", {}, {},
         PreviewKind::None, nullptr, sheets::DrawingKind::Template,
         [](QWidget* parent, Desktop& desktop) -> BuildPageWidget* { return new CheckPage(desktop, parent); }},
    };
    // clang-format on
    return pages;
}

}  // namespace orvanta
