// The MULT command: the current band's worked multipliers under the log window, ordered by
// their first two characters (in order of first working within one key), page by page.
// Under the 2024 rules: the countries in that order, then the districts with their
// country ("OKBPZ"), six columns each.
#include "contest/multiplier_list.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "contest/rules2024.h"
#include "contest/score.h"
#include "contest/score2024.h"
#include "log/log_window.h"
#include "log/qso_log.h"
#include "log/rules_edition.h"
#include "platform/console.h"
#include "screen/layout.h"
#include "screen/text_helpers.h"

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

// A full page: " --> ", a key, then the area cleared for the next.
static void TurnPage() {
    WriteText(" --> ");
    ReadKeyCode();
    ClearWindow();
    FlushKeys();
}

// The 2024 texts of a band's list as shown: the countries by their first two characters
// (in list order within one pair), then the districts with their country, in the order
// of those texts.
static std::vector<std::string> ShownTexts2024(const MultiplierList& list, int count) {
    std::vector<std::string> countries, districts;
    for (int i = 0; i < count; ++i) {
        const std::string& text = list.slots[i];
        if (IsDistrictSlot(text))
            districts.push_back(std::string(CountryPrefixOf(ListOfDistrict(text))) + text);
        else
            countries.push_back(text.substr(0, 5));
    }
    std::stable_sort(countries.begin(), countries.end(),
                     [](const std::string& a, const std::string& b) { return a.substr(0, 2) < b.substr(0, 2); });
    std::sort(districts.begin(), districts.end());
    countries.insert(countries.end(), districts.begin(), districts.end());
    return countries;
}

constexpr int entriesPerPage2024 = 60;  // six rows of ten; the seventh for " --> " or the count

static void ShowMultiplierList2024(const MultiplierList& list, int count) {
    MultiplierKinds kinds = CountKinds(list);
    int onPage = 0;
    for (const std::string& text : ShownTexts2024(list, count)) {
        if (onPage == entriesPerPage2024) {
            TurnPage();
            onPage = 0;
        }
        std::string cell = text;
        cell.resize(6, ' ');
        WriteText(cell);
        ++onPage;
    }
    if (onPage % 10 != 0) EndLine();  // a full row has already moved the cursor on
    WriteText("(" + std::to_string(count) + " = " + std::to_string(kinds.countries) + " CTRY + " +
              std::to_string(kinds.districts) + " DIST)");
    FlushKeys();
    SetBackground(colourGreen);
    UseLogWindow();
}

void ShowMultiplierList() {
    SetWindow(1, 19, 60, 25);
    SetBackground(colourMagenta);
    ClearWindow();
    SetTextColor(colourWhite);
    const MultiplierList& list = multiplierLists[qsoLog.currentBand];
    int count = CountMultipliers(qsoLog.currentBand);
    if (Edition2024()) return ShowMultiplierList2024(list, count);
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
            TurnPage();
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
