// The MULT command: the current band's worked multipliers under the log window, ordered by
// their first two characters (in order of first working within one key), page by page.
#include "contest/multiplier_list.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "contest/score.h"
#include "log/log_window.h"
#include "log/qso_log.h"
#include "platform/console.h"
#include "screen/text_helpers.h"

constexpr uint8_t colourGreen = 2, colourMagenta = 5, colourWhite = 15;
constexpr int16_t lowestShownKey = 101, highestShownKey = 4241;
constexpr int entriesPerPage = 82;

// Sort keys (c1 - 48) * 100 + (c2 - 48). A space (or a missing character) in either place
// leaves that half as it was for the previous entry.
static std::vector<int16_t> SortKeys(const MultiplierList& list, int count) {
    std::vector<int16_t> keys;
    int high = 0, low = 0;
    for (int i = 0; i < count; ++i) {
        const std::string& text = list.slots[i];
        if (text.size() >= 1 && text[0] != ' ') high = static_cast<uint8_t>(text[0]) - 48;
        if (text.size() >= 2 && text[1] != ' ') low = static_cast<uint8_t>(text[1]) - 48;
        keys.push_back(static_cast<int16_t>(high * 100 + low));
    }
    return keys;
}

// One entry in its 5 columns: the text, one space, and padding for 2 and 3 characters.
static std::string EntryText(const std::string& text) {
    std::string shown = text + " ";
    if (text.size() == 2) shown += "  ";
    if (text.size() == 3) shown += " ";
    return shown;
}

void ShowMultiplierList() {
    SetWindow(1, 19, 60, 25);
    SetBackground(colourMagenta);
    ClearWindow();
    SetTextColor(colourWhite);
    const MultiplierList& list = multiplierLists[qsoLog.currentBand];
    int count = CountMultipliers(qsoLog.currentBand);
    std::vector<int16_t> keys = SortKeys(list, count);
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::erase_if(order, [&](int i) {
        return keys[i] < lowestShownKey || keys[i] > highestShownKey;
    });
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a] < keys[b]; });
    int onPage = 0;
    for (int i : order) {
        if (onPage == entriesPerPage) {
            WriteText(" --> ");
            ReadKeyCode();
            ClearWindow();
            FlushKeys();
            onPage = 0;
        }
        WriteText(EntryText(list.slots[i]));
        ++onPage;
    }
    WriteText("(" + std::to_string(count) + ")");
    FlushKeys();
    SetBackground(colourGreen);
    UseLogWindow();
}
