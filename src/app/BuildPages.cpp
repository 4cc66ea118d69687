#include "BuildPages.h"

namespace orvanta {

using tables::TableKind;

const std::vector<PageRecord>& BuildPages()
{
    // clang-format off
    static const std::vector<PageRecord> pages = {
        {BuildPage::Properties, "Pr&operties", "pageProperties", {"irradiance", "reflectance"},
         {{TableKind::Properties, "grdProperties", "&Dish properties"}},
         PreviewKind::None, nullptr, sheets::DrawingKind::Template},
        {BuildPage::RibAndHoops, "Ri&b and Hoops", "pageRibAndHoops", {},
         {{TableKind::Ribs, "grdRibs", "Rib &pieces"}, {TableKind::Hoops, "grdHoops", "Hoop&s"}},
         PreviewKind::Rib, "picRib", sheets::DrawingKind::Rib},
        {BuildPage::Rings, "Ri&ngs", "pageRings", {},
         {{TableKind::Rings, "grdRings", "Ring &sectors"}},
         PreviewKind::Rings, "picRings", sheets::DrawingKind::Rings},
        {BuildPage::Petal, "P&etal", "pagePetal", {},
         {{TableKind::Petals, "grdPetals", "Petal &stations"}},
         PreviewKind::Petal, "picPetal", sheets::DrawingKind::Petal},
        {BuildPage::Templates, "Te&mplates", "pageTemplates", {}, {},
         PreviewKind::AssemblyMap, "picAssembly", sheets::DrawingKind::Template},
    };
    // clang-format on
    return pages;
}

}  // namespace orvanta
