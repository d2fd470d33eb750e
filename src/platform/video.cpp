// Cell memory and its lock.
#include "platform/video.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

// Keeps the text screen and the side area beside it in two static grids and lets several threads
// read and change them. A call checks or clips its coordinates first, then takes one shared lock
// and copies cells by value, so no caller ever holds a pointer into a grid. Writers raise a change
// counter before they let go of the lock. A reader can poll that counter without locking and take
// a snapshot only when it has moved.
static CellGrid videoCells;
// Guards both grids. It is not recursive, so code holding it must not call another procedure here
// that locks.
static std::mutex videoLock;
static std::atomic<uint64_t> videoGeneration{0};

static bool OnScreen(int column, int row) {
    return column >= 0 && column < screenColumns && row >= 0 && row < screenRows;
}

static void Touch() { videoGeneration.fetch_add(1, std::memory_order_release); }

Cell ReadCell(int column, int row) {
    if (!OnScreen(column, row)) return Cell{};
    std::lock_guard lock(videoLock);
    return videoCells[row][column];
}

void WriteCell(int column, int row, Cell cell) {
    if (!OnScreen(column, row)) return;
    std::lock_guard lock(videoLock);
    videoCells[row][column] = cell;
    Touch();
}

// A start off the screen leaves `out` untouched, even if later cells would be visible. From column
// 75, a count of 10 fills only five entries.
void ReadCellRun(int column, int row, int count, Cell* out) {
    if (!OnScreen(column, row) || count <= 0) return;
    count = std::min(count, screenColumns - column);
    std::lock_guard lock(videoLock);
    std::copy_n(&videoCells[row][column], count, out);
}

void WriteCellRun(int column, int row, int count, const Cell* in) {
    if (!OnScreen(column, row) || count <= 0) return;
    count = std::min(count, screenColumns - column);
    std::lock_guard lock(videoLock);
    std::copy_n(in, count, &videoCells[row][column]);
    Touch();
}

void WriteCellChars(int column, int row, std::string_view chars) {
    if (!OnScreen(column, row)) return;
    int count = std::min<int>(static_cast<int>(chars.size()), screenColumns - column);
    std::lock_guard lock(videoLock);
    for (int i = 0; i < count; ++i) videoCells[row][column + i].ch = static_cast<uint8_t>(chars[i]);
    Touch();
}

// Corners are clipped, so a partly visible rectangle still fills. An inverted one paints nothing
// but still counts as a change.
void FillCells(int left, int top, int right, int bottom, Cell cell) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, screenColumns - 1);
    bottom = std::min(bottom, screenRows - 1);
    std::lock_guard lock(videoLock);
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) videoCells[r][c] = cell;
    Touch();
}

void ScrollCellsUp(int left, int top, int right, int bottom, Cell blank) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, screenColumns - 1);
    bottom = std::min(bottom, screenRows - 1);
    // Without this, a rectangle wholly above the screen (bottom -1) would index a row before the
    // grid.
    if (left > right || top > bottom) return;
    std::lock_guard lock(videoLock);
    // Going from the top down reads each row before it is overwritten; a one-row rectangle is only
    // blanked.
    for (int r = top; r < bottom; ++r)
        std::copy_n(&videoCells[r + 1][left], right - left + 1, &videoCells[r][left]);
    std::fill_n(&videoCells[bottom][left], right - left + 1, blank);
    Touch();
}

void SnapshotCells(CellGrid& out) {
    std::lock_guard lock(videoLock);
    std::memcpy(out, videoCells, sizeof(CellGrid));
}

// Read it before taking a snapshot: a write in between then costs one extra redraw, whereas
// reading it afterwards could hide that write.
uint64_t CellGeneration() { return videoGeneration.load(std::memory_order_acquire); }

// The two grids are cleared under separate locks, so a snapshot may fall between them.
void ResetCells() {
    FillCells(0, 0, screenColumns - 1, screenRows - 1, Cell{' ', 7});
    ResetSideCells();
}

// ---- The side area ------------------------------------------------------------------------

static SideGrid sideCells;
static bool sideInUse = false;   // guarded by videoLock
static SideArea shownSide;       // guarded by videoLock

SideArea ShownSideArea() {
    std::lock_guard lock(videoLock);
    return shownSide;
}

void SetShownSideArea(int columns, int rows) {
    std::lock_guard lock(videoLock);
    shownSide = {std::clamp(columns, 0, sideColumnsMost), std::clamp(rows, 0, sideRowsMost)};
    // A new size counts as a change although no cell did.
    Touch();
}

void WriteSideCellRun(int column, int row, int count, const Cell* in) {
    if (column < 0 || column >= sideColumnsMost || row < 0 || row >= sideRowsMost || count <= 0) return;
    // Cut at the stored width, not the shown one, so cells beyond the visible part are kept.
    count = std::min(count, sideColumnsMost - column);
    std::lock_guard lock(videoLock);
    std::copy_n(in, count, &sideCells[row][column]);
    sideInUse = true;
    Touch();
}

Cell ReadSideCell(int column, int row) {
    if (column < 0 || column >= sideColumnsMost || row < 0 || row >= sideRowsMost) return Cell{};
    std::lock_guard lock(videoLock);
    return sideCells[row][column];
}

void FillSideCells(Cell cell) {
    std::lock_guard lock(videoLock);
    for (auto& row : sideCells) std::fill(std::begin(row), std::end(row), cell);
    sideInUse = true;
    Touch();
}

bool SideAreaInUse() {
    std::lock_guard lock(videoLock);
    return sideInUse;
}

void SnapshotSideCells(SideGrid& out) {
    std::lock_guard lock(videoLock);
    std::memcpy(out, sideCells, sizeof(SideGrid));
}

void ResetSideCells() {
    std::lock_guard lock(videoLock);
    for (auto& row : sideCells) std::fill(std::begin(row), std::end(row), Cell{' ', 7});
    // FillSideCells would set this flag, hence the separate loop.
    sideInUse = false;
    Touch();
}
