#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tables/BuildSettings.h"
#include "sheets/Drawing.h"
#include "sheets/PagedDocument.h"

// The drawings of a dish as the command line and the Build window make them: built from
// the tables for the given settings, so both write the same bytes.

namespace orvanta::sheets {

enum class DrawingKind { Rib, Rings, Petal, Template };

// The command that names a drawing: "ribs", "rings", "petals" or "template".
std::optional<DrawingKind> ParseDrawingKind(std::string_view command);

// Labels carry numbers with the given decimal separator. The checked settings are handed
// down to the tables; the overloads taking plain settings check them once first and throw
// std::invalid_argument for settings CheckSettings refuses.
Drawing MakeRibDrawing(const CheckedSettings& settings, std::string_view sep);
Drawing MakeRingsDrawing(const CheckedSettings& settings, std::string_view sep);
Drawing MakePetalDrawing(const CheckedSettings& settings, std::string_view sep);
Drawing MakeRibDrawing(const BuildSettings& settings, std::string_view sep);
Drawing MakeRingsDrawing(const BuildSettings& settings, std::string_view sep);
Drawing MakePetalDrawing(const BuildSettings& settings, std::string_view sep);

// The drawings of a kind: one, or all three for the template.
std::vector<Drawing> MakeDrawings(DrawingKind kind, const CheckedSettings& settings, std::string_view sep);

// The template's summary: the properties, rib, hoop and ring tables as text lines.
std::vector<std::string> TemplateSummary(const CheckedSettings& settings, std::string_view sep);

// What goes on paper, tiled on the settings' paper with their overlap; the template has
// its summary in front.
PagedDocument MakeDocument(DrawingKind kind, const CheckedSettings& settings, std::string_view sep);
PagedDocument MakeDocument(DrawingKind kind, const BuildSettings& settings, std::string_view sep);

// The settings with the rings cut as `--pieces auto` cuts them: each ring in as few pieces as
// keep its piece on one page (ChoosePiecesOfEachRing) where that needs no more pages than
// cutting every ring as finely as the one needing most, on no more than that otherwise.
// `pieces` is then the largest count and `ringPieces` holds the counts when they differ.
tables::BuildSettings WithRingPiecesChosen(tables::BuildSettings settings);
// At once, before that choice is made: each ring in its own count (ChoosePiecesOfEachRing).
tables::BuildSettings WithEachRingsOwnPieces(tables::BuildSettings settings);

// The single-sheet formats' drawing: the template's drawings side by side.
Drawing MakeSheet(DrawingKind kind, const CheckedSettings& settings, std::string_view sep);

// "the template would need 812 pages of letter paper, more than 500: choose larger paper".
std::string TooManyPagesText(const PagedDocument& document, const CheckedSettings& settings);

}  // namespace orvanta::sheets
