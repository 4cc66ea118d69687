#pragma once

#include "sheets/Drawing.h"

// A small drawing with one of each kind of shape, at places a reader can check by hand.
inline orvanta::sheets::Drawing
FixtureDrawing(orvanta::tables::LengthUnit unit = orvanta::tables::LengthUnit::Inch)
{
    using namespace orvanta::tables;
    using namespace orvanta::sheets;
    Drawing d;
    d.name = "fixture";
    d.title = "shapes of every kind";
    d.unit = unit;
    DrawingPiece board;
    board.id = "board";
    board.add(DrawingRole::Cut, DrawingPolyline {{{0, 0}, {4, 0}, {4, 3}, {0, 3}}, true});
    board.add(DrawingRole::Mark, DrawingLine {{0, 1.5}, {4, 1.5}});
    board.add(DrawingRole::Mark, DrawingMark {{2, 1.5}, 0.25, MarkShape::Ring});
    board.add(DrawingRole::Label,
              DrawingText {{0.2, 0.2}, "board × 1 — 90°", 0.15, TextAnchor::BottomLeft, 0});
    d.pieces.push_back(board);
    DrawingPiece sector;
    sector.id = "sector";
    sector.add(DrawingRole::Cut, DrawingArc {{6, 0}, 2.5, 10, 250});
    sector.add(DrawingRole::Cut, DrawingPolyline {{{6, 0}, {6.1, 0.7}, {6.4, 1.9}}, false});
    d.pieces.push_back(sector);
    return d;
}
