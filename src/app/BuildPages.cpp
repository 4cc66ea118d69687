#include "BuildPages.h"

namespace orvanta {

using tables::TableKind;

const std::vector<PageRecord>& BuildPages()
{
    // clang-format off
    static const std::vector<PageRecord> pages = {
        {BuildPage::Properties, "Pr&operties", "pageProperties", {"irradiance", "reflectance"},
         {{TableKind::Properties, "grdProperties", "&Dish properties"}},
         PreviewKind::None, nullptr},
        {BuildPage::RibAndHoops, "Ri&b and Hoops", "pageRibAndHoops", {},
         {{TableKind::Ribs, "grdRibs", "Rib &pieces"}, {TableKind::Hoops, "grdHoops", "Hoop&s"}},
         PreviewKind::Rib, "picRib"},
        {BuildPage::Rings, "Ri&ngs", "pageRings", {},
         {{TableKind::Rings, "grdRings", "Ring &sectors"}},
         PreviewKind::Rings, "picRings"},
        {BuildPage::Petal, "P&etal", "pagePetal", {},
         {{TableKind::Petals, "grdPetals", "Petal &stations"}},
         PreviewKind::Petal, "picPetal"},
        {BuildPage::Templates, "Te&mplates", "pageTemplates", {}, {},
         PreviewKind::AssemblyMap, "picAssembly"},
    };
    // clang-format on
    return pages;
}

}  // namespace orvanta
