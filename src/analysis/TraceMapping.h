#pragma once

#include <vector>

#include "analysis/Cooking.h"
#include "analysis/TraceOptions.h"
#include "optics/Optics.h"
#include "optics/Search.h"
#include "tables/BuildSettings.h"
#include "tables/TableModel.h"

// The one way from a build and its trace options to a trace: the traced commands (performance,
// flux, cook, reaim), the flux picture and the Build window's Performance page all trace what this
// gives, so that they show the same numbers for the same dish.

namespace orvanta::analysis {

// Metres per unit of the build, the trace's lengths' way back.
double MetresPerUnit(tables::LengthUnit unit);

// The trace of the dish the settings describe, every length in metres (so that the power is
// in W and the flux in W/m^2), the receiver's lengths always set. Throws
// std::invalid_argument with a one-line message for options that do not go together.
optics::TraceSettings TraceSettingsFor(const tables::CheckedSettings& settings, const TraceOptions& options);

// The receiver's height that catches the most light (optics::BestReceiverHeight on the
// trace's surface and receiver, from the trace's own height, its rays and seed). With
// --receiver-at best the trace and the options are moved there (the options in the build's
// unit, so that the records show the height traced).
optics::BestHeight FindBestHeight(const tables::CheckedSettings& settings, TraceOptions& options,
                                  optics::TraceSettings& trace, const optics::TraceControl& control = {});

// The receiver's size of a trace, its default where it has none.
double ReceiverSizeOf(const optics::TraceSettings& trace);

// The pot of water cook heats: the trace's pot (its lengths in metres) with the options'
// water, air and surface. Throws std::invalid_argument, naming the option, for a start at or
// above the boil or more water than the pot holds.
PotOfWater PotFor(const optics::TraceSettings& trace, const TraceOptions& options);

// The sun's declination the re-aim interval is worked out for: the date's, else 0.
double DeclinationFor(const TraceOptions& options);

// Every setting of the trace in the build's unit, as the JSON "settings" object records it
// after the build's (whose sun angle it overrides): surface, aperture, receiver, its size and
// height (and a pot's height), the errors, the sun, rays, seed, threads, grid, and a search's
// share.
std::vector<tables::SettingRecord> TraceRecords(const tables::CheckedSettings& settings,
                                                const TraceOptions& options);
// Of those, the measured points': the file, the aperture's diameter and a cloud's terms;
// none without --measured.
std::vector<tables::SettingRecord> MeasuredRecords(const tables::CheckedSettings& settings,
                                                   const TraceOptions& options);
// What cook records after them: absorptance, emissivity, wind_m_s, water_l,
// start_temperature_c, ambient_c, boil_c. What reaim records: keep_percent, the date as
// typed (when one was) and declination_deg.
std::vector<tables::SettingRecord> CookRecords(const TraceOptions& options);
std::vector<tables::SettingRecord> ReaimRecords(const TraceOptions& options);

}  // namespace orvanta::analysis
