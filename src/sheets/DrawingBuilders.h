#pragma once

#include <string>
#include <vector>

#include "tables/BuildTables.h"
#include "sheets/Drawing.h"

// The workshop drawings, built from the rows of the build tables. Each builder takes only
// the numbers it draws; the Make* functions of DrawingSet.h feed them from the tables.

namespace orvanta::sheets {

struct DishLabel {
    double diameter = 0;
    double depth = 0;
    double focalLength = 0;
    int segments = 0;
    LengthUnit unit = LengthUnit::Inch;
    std::string sep = ".";  // decimal separator of the numbers in labels
    // The settings that shaped the drawing and differ from their defaults: ", 12 ribs".
    std::string settings;
};

// "D 36 in, d 9 in, f 9 in, S 16, 12 ribs"
std::string DishTitle(const DishLabel& dish);

struct RibInput {
    DishLabel dish;
    std::vector<DrawingPoint> joints;  // (r, y) from the vertex to the rim, N + 1 of them
    std::vector<DrawingPoint> offsetEdge;  // the same joints moved under the sheet; empty for t = 0
    double thickness = 0;
    int ribs = 8;  // how many to cut
};

struct RingsInput {
    DishLabel dish;
    std::vector<Ring> rings;  // pieceAngleDeg is what one piece spans
    int pieces = 1;  // identical pieces per ring
    std::vector<int> piecesPerRing;  // when rings are cut in different counts; empty: pieces
    double seam = 0;  // width of the overlap tab, 0 for none
};

struct PetalInput {
    DishLabel dish;
    std::vector<PetalStation> stations;  // from the hole (or vertex) to the rim
    int petals = 12;
    double seam = 0;
};

// Whether a ring's piece spanning `thetaDeg` carries the trammel's pivot, its apex, on the
// drawing: when the apex lies as near as the band is wide, or the piece spans half a turn.
bool ApexOnRingPiece(const Ring& ring, double thetaDeg);

Drawing BuildRibDrawing(const RibInput& input);
Drawing BuildRingsDrawing(const RingsInput& input);
Drawing BuildPetalDrawing(const PetalInput& input);

// Several drawings side by side in one, for the single-file formats; piece ids stay unique.
Drawing CombineDrawings(std::string name, const std::vector<Drawing>& drawings);

// Sizes of the furniture on a drawing, in millimetres on paper.
constexpr double kLabelMm = 4;
constexpr double kSmallLabelMm = 3;
constexpr double kMarkMm = 6;
constexpr double kPieceGapMm = 12;
// The rib board's depth under the vertex: its base line, the straight edge the cutter
// closes the outline with.
constexpr double kRibBaseDepthMm = 50;
// Between nested pieces, on top of the seam allowance: room for the knife.
constexpr double kNestGapMm = 3;

}  // namespace orvanta::sheets
