// Cell memory: the 80 x 25 text screen (character byte in code page 437, attribute byte)
// that every screen of the system draws into and the renderer puts on the terminal.
// Every access goes through these procedures, which hold the screen lock, because the
// tick thread writes the clock characters into row 1 while the foreground draws.
#pragma once
#include <cstdint>
#include <string_view>

constexpr int screenColumns = 80;
constexpr int screenRows = 25;

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 7;
    bool operator==(const Cell&) const = default;
};

using CellGrid = Cell[screenRows][screenColumns];

// Positions here are absolute and 0-based; anything outside the screen is ignored.
Cell ReadCell(int column, int row);
void WriteCell(int column, int row, Cell cell);
// Copies count cells of one row; the run is cut at the right edge of the screen.
void ReadCellRun(int column, int row, int count, Cell* out);
void WriteCellRun(int column, int row, int count, const Cell* in);
// Writes character bytes only and leaves the attributes alone (the clock of row 1).
void WriteCellChars(int column, int row, std::string_view chars);
// Fills the rectangle (inclusive corners) with one cell.
void FillCells(int left, int top, int right, int bottom, Cell cell);
// Moves the rows of the rectangle up by one and fills its bottom row with `blank`.
void ScrollCellsUp(int left, int top, int right, int bottom, Cell blank);
// A consistent copy of the whole screen, for the renderer and for tests.
void SnapshotCells(CellGrid& out);
// Counts every change of cell memory; the renderer skips work while it stands still.
uint64_t CellGeneration();
// All cells to blank on light grey: the state of a freshly started screen.
void ResetCells();

// ---- The side area ------------------------------------------------------------------------
//
// Cells to the right of the 80 x 25 screen, for a terminal wider than 80 columns: the band
// map stands there. The 80 x 25 screen does not change for it: the side area has cells of
// its own, the renderer puts them from column 81 on, and only once something has been
// written there (an unused side area leaves the terminal as it always was).

constexpr int sideColumnsMost = 100;
constexpr int sideRowsMost = 80;

using SideGrid = Cell[sideRowsMost][sideColumnsMost];

struct SideArea {
    int columns = 0;  // 0 on an 80-column terminal
    int rows = 0;
    bool operator==(const SideArea&) const = default;
};

// The part of the side area the terminal shows, as the platform last set it.
SideArea ShownSideArea();
void SetShownSideArea(int columns, int rows);
// Positions are 0-based inside the side area; anything outside it is ignored. Writing
// puts the side area in use.
void WriteSideCellRun(int column, int row, int count, const Cell* in);
Cell ReadSideCell(int column, int row);
// Every side cell to `cell`.
void FillSideCells(Cell cell);
bool SideAreaInUse();
void SnapshotSideCells(SideGrid& out);
// Blank and out of use (a fresh start; ResetCells does it too).
void ResetSideCells();
