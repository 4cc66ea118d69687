#include "services/WebSites.h"

#include "services/Desktop.h"

namespace orvanta {

namespace {

constexpr std::array<WebSite, kWebSiteCount> kWebSites {{
    {"Parabola History and Examples", "https://mathshistory.st-andrews.ac.uk/Curves/Parabola/", 270, 450},
    {"Parabola Math", "https://mathworld.wolfram.com/Parabola.html", 270, 750},
    {"Parabola Animation", "https://www.mathsisfun.com/geometry/parabola.html", 270, 1050},
    {"Parabola Focal Point Math", "https://en.wikipedia.org/wiki/Parabolic_reflector", 270, 1350},
    {"Parabola Focal Point Animation", "https://en.wikipedia.org/wiki/Focus_(geometry)", 270, 1650},
    {"Parabola Math and Examples", "https://en.wikipedia.org/wiki/Parabola", 270, 1950},
    {"Parabola History and Math", "https://www.britannica.com/science/parabola", 270, 2250},
    {"Cook hotdogs with the Sun in minutes.",
     "https://www.motherearthnews.com/diy/solar-hot-dog-cooker-zmaz78mazjma/", 2970, 450},
    {"Home Parabola project using mirrors", "https://en.wikipedia.org/wiki/Compact_linear_Fresnel_reflector",
     2970, 750},
    {"A Parabolic Solar Cooker for Unattended Cooking", "https://en.wikipedia.org/wiki/Scheffler_reflector",
     2970, 1050},
    {"The Everest Parabolic Cooker", "https://en.wikipedia.org/wiki/Parabolic_reflector#Solar_cookers", 7500,
     1050},
    {"Parabolic Solar Collector Design Instructions",
     "https://www.instructables.com/Parabolic-Reflector-for-Solar-Cooker-1/", 2970, 1650},
    {"Parabola Design - Wood Model", "https://mathworld.wolfram.com/Paraboloid.html", 2970, 1950},
    {"Parabolic Troughs - Solar Hot Water Heaters", "https://en.wikipedia.org/wiki/Parabolic_trough", 2970,
     2250},
    {"Examples of Available Solar Cooker Products", "https://solarcooking.fandom.com/wiki/SK12", 2970, 2550},
    {"The Idea of Solar Cooking", "https://solarcooking.fandom.com/wiki/Introduction_to_solar_cooking", 7500,
     1650},
    {"Making a Parabolic Reflector Out of a Flat Sheet", "https://en.wikipedia.org/wiki/Developable_surface",
     2970, 3150},
    {"Making a Parabolic Reflector from Trash",
     "https://solarcooking.fandom.com/wiki/Parabolic_Earthen_Solar_Cooker", 2970, 3450},
    {"The Ninth International Conference on Solar Cooking", "https://www.solarcookers.org/", 2970, 3750},
    {"Reflective Solar Cooker Technical Discussion", "https://en.wikipedia.org/wiki/Solar_thermal_collector",
     2970, 4050},
    {"Parabolic Cookers", "https://en.wikipedia.org/wiki/Solar_cooker#Parabolic_reflectors", 7500, 1350},
    {"Review of Solar Cooker Designs", "https://en.wikipedia.org/wiki/Solar_cooker", 7500, 450},
    {"How to make and use Parvati Solar Cooker ",
     "https://solarcooking.fandom.com/wiki/Solar_Cooking:This_week%27s_featured_article/2007-03-04", 2970,
     1350},
    {"Designing and Building Home Made Focusing Solar Cookers",
     "https://www.instructables.com/id/Simple-Solar-Cooker/", 2970, 4350},
    {"Solar Cooker Resources", "https://solarcooking.fandom.com/", 7500, 750},
    {"Lots More Solar Links", "https://www.nrel.gov/solar/", 270, 4050, true},
    {"Commercial Site Solar Cookers and Water Purification",
     "https://en.wikipedia.org/wiki/Solar_water_disinfection", 2970, 2850},
    {"Calculating the Energy from Sunlight",
     "https://www.pveducation.org/pvcdrom/properties-of-sunlight/calculation-of-solar-insolation", 7500,
     1950},
    {"Earth's Energy Balance", "https://earthobservatory.nasa.gov/features/EnergyBalance", 7500, 2250},
    {"How Sunphotometers Determine Optical Depth", "https://en.wikipedia.org/wiki/Sun_photometer", 7500,
     2550},
    {"Biosphere Activated: Solar Power", "https://en.wikipedia.org/wiki/Solar_power", 7500, 2850},
    {"Alternative Energy Institute, Inc.", "https://en.wikipedia.org/wiki/Alternative_Energy_Institute", 7500,
     3150},
    {"Solar Energy - From Sun to Earth", "https://en.wikipedia.org/wiki/Solar_irradiance", 7500, 3450},
    {"Solar Energy - World Distribution", "https://globalsolaratlas.info/", 7500, 3750},
    {"Solar Radiation Resource Information", "https://nsrdb.nrel.gov/", 7500, 4050},
    {"U.S. Solar Radiation Resource Maps", "https://www.nrel.gov/gis/solar-resource-maps.html", 7500, 4350},
    {"EcoWorld - Solar PV & Thermal Concentrators ", "https://en.wikipedia.org/wiki/Concentrated_solar_power",
     7500, 4620},
    {"Purple Parabola Place", "https://en.wikipedia.org/wiki/Conic_section", 270, 2550},
    {"Parabolas", "https://en.wikipedia.org/wiki/Quadratic_function", 270, 2850},
    {"Parabolas in Life", "https://en.wikipedia.org/wiki/Parabola#Parabolas_in_the_physical_world", 270,
     3150},
    {"Parabola Application", "https://en.wikipedia.org/wiki/Projectile_motion", 270, 3450},
    {"Why Are Satellite Dishes Parabolic?", "https://en.wikipedia.org/wiki/Parabolic_antenna", 270, 3750},
}};

}  // namespace

const std::array<WebSite, kWebSiteCount>& WebSites()
{
    return kWebSites;
}

void OpenUrlInBrowser(Desktop& desktop, const QString& url) noexcept
{
    // A page that cannot be opened simply stays closed.
    try {
        static_cast<void>(desktop.openUrl(url));
    } catch (...) {
    }
}

}  // namespace orvanta
