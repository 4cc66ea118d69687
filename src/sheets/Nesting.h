#pragma once

#include <vector>

#include "sheets/Drawing.h"

// Lays pieces out on one plane so that they share pages: rings inside rings, small pieces in
// the holes and corners that large ones leave. Pieces are kept `gap` apart.

namespace orvanta::sheets {

struct NestItem {
    DrawingPiece piece;  // in its own frame
    // An annular sector about the origin: a smaller one may share its centre, inside its hole.
    bool polar = false;
    double innerRadius = 0;  // of the material about the origin, seam included
    double outerRadius = 0;
    std::vector<double> turns;  // rotations (degrees) worth trying, the preferred first; none: 0
};

// Where an item goes: turned about its origin, then moved.
struct NestPlacement {
    double turn = 0;
    double dx = 0;
    double dy = 0;

    void apply(DrawingPiece& piece) const;
    DrawingPoint apply(DrawingPoint p) const;
};

// The places of the items, in the order given, none overlapping the gap widened around
// another; the largest goes to the top left. `width` bounds the layout (0: chosen from the
// pieces' area); cell is the grid step the free space is tracked on, in drawing units.
std::vector<NestPlacement> NestPieces(std::vector<NestItem> items, double gap, double cell, double width = 0);

// The area the pieces' outlines enclose (holes excluded), or their boxes' without outlines.
double MaterialArea(const DrawingPiece& piece);

}  // namespace orvanta::sheets
