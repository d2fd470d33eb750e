// The band map window and the cluster window over the log. Rows are computed first
// (BandMapRows, from the client's spots and the radio's reading) and drawn from that.
#include "app/band_map.h"

#include <algorithm>
#include <cstdio>

#include "cluster/cluster_client.h"
#include "log/qso_frequency.h"
#include "log/qso_log.h"
#include "log/station_setup.h"
#include "panels/statistics.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "platform/news.h"
#include "platform/rig.h"
#include "platform/video.h"
#include "screen/layout.h"
#include "screen/text_helpers.h"
#include "screen/windows.h"

std::vector<BandMapRow> BandMapRows(const std::vector<StoredSpot>& spots, uint64_t radioHz, int64_t nowSeconds) {
    std::vector<BandMapRow> rows;
    bool radioPlaced = radioHz == 0;
    for (const StoredSpot& stored : spots) {
        if (!radioPlaced && stored.spot.frequencyHz >= radioHz) {
            rows.push_back({radioHz, "", SpotMark::needed, 0, ""});
            radioPlaced = true;
        }
        rows.push_back({stored.spot.frequencyHz, stored.spot.call, SpotMark::needed,
                        SpotAgeMinutes(stored, nowSeconds), stored.spot.comment});
    }
    if (!radioPlaced) rows.push_back({radioHz, "", SpotMark::needed, 0, ""});
    return rows;
}

std::string BandMapRowText(const BandMapRow& row, int width) {
    char text[128];
    if (row.call.empty())
        std::snprintf(text, sizeof text, "%7s ----------- radio", FrequencyKhzText(row.frequencyHz).c_str());
    else
        std::snprintf(text, sizeof text, "%7s %-12.12s %s %2dm %s", FrequencyKhzText(row.frequencyHz).c_str(),
                      row.call.c_str(), std::string(SpotMarkText(row.mark)).c_str(), std::min(row.ageMinutes, 99),
                      row.comment.c_str());
    std::string line = text;
    line.resize(static_cast<size_t>(std::max(width, 0)), ' ');
    return line;
}

int NearestSpotRow(const std::vector<BandMapRow>& rows, uint64_t hz) {
    int nearest = -1;
    uint64_t best = UINT64_MAX;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].call.empty()) continue;
        if (hz == 0) return static_cast<int>(i);
        uint64_t distance = rows[i].frequencyHz > hz ? rows[i].frequencyHz - hz : hz - rows[i].frequencyHz;
        if (distance < best) {
            best = distance;
            nearest = static_cast<int>(i);
        }
    }
    return nearest;
}

// ---- The band map window ------------------------------------------------------------------

constexpr ScreenRect bandMapFrame{1, 2, 61, 18};
constexpr int bandMapWidth = bandMapFrame.right - bandMapFrame.left - 1;
constexpr int bandMapHeight = bandMapFrame.bottom - bandMapFrame.top - 1;
constexpr uint8_t bandMapText = Attribute(colourBlue, colourWhite);

static uint8_t RowAttribute(const BandMapRow& row, bool chosen) {
    if (chosen) return Attribute(colourLightGrey, colourBlack);
    if (row.call.empty()) return Attribute(colourCyan, colourBlack);
    switch (row.mark) {
        case SpotMark::dupe: return Attribute(colourBlue, colourDarkGrey);
        case SpotMark::newMultiplier: return Attribute(colourBlue, colourYellow);
        case SpotMark::needed: return bandMapText;
    }
    return bandMapText;
}

// The radio's frequency when it stands on `band`, else 0.
static uint64_t RadioOnBand(int band) {
    RigReading reading = ReadRig();
    if (reading.link != RigLink::connected) return 0;
    return BandOfFrequency(reading.frequencyHz) == band ? reading.frequencyHz : 0;
}

// A row with its mark. Marks are asked for the rows drawn only: the duplicate rule reads
// the whole log, and a band in a flood holds hundreds of spots.
static BandMapRow MarkedRow(BandMapRow row, int band) {
    if (!row.call.empty()) row.mark = SpotMarkOf(row.call, band);
    return row;
}

// "20" for band 4: the band's text without its blanks.
static std::string BandName(int band) {
    std::string name = BandText(band);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

static void DrawBandMap(int band, const std::vector<BandMapRow>& rows, int chosen, int& top) {
    std::string title = " Band map " + BandName(band) + " m: \x18\x19 choose, \x1B\x1A band, Enter take, Esc ";
    OpenWindow(bandMapFrame.left, bandMapFrame.top, bandMapFrame.right, bandMapFrame.bottom, title, 15, 15);
    SetBackground(colourBlue);
    SetTextColor(colourWhite);
    ClearWindow();
    if (chosen >= 0) {
        if (chosen < top) top = chosen;
        if (chosen >= top + bandMapHeight) top = chosen - bandMapHeight + 1;
    }
    if (rows.empty() || (rows.size() == 1 && rows[0].call.empty()))
        PutText(2, 1, "No spots on " + BandName(band) + " m.", bandMapText);
    for (int y = 0; y < bandMapHeight && top + y < static_cast<int>(rows.size()); ++y) {
        const BandMapRow row = MarkedRow(rows[static_cast<size_t>(top + y)], band);
        PutText(1, y + 1, BandMapRowText(row, bandMapWidth), RowAttribute(row, top + y == chosen));
    }
}

// ---- The docked band map -------------------------------------------------------------------

bool BandMapDocked() { return ClusterInUse() && ShownSideArea().columns >= dockedBandMapColumns; }

// One row of the side area: a separator in its first column, then the text.
static void PutSideRow(int row, std::string_view text, uint8_t attr, int columns) {
    std::vector<Cell> cells(static_cast<size_t>(columns), Cell{' ', attr});
    cells[0] = Cell{0xB3, Attribute(colourBlack, colourLightGrey)};  // the separator
    for (size_t i = 0; i < text.size() && i + 1 < cells.size(); ++i)
        cells[i + 1].ch = static_cast<uint8_t>(text[i]);
    WriteSideCellRun(0, row, columns, cells.data());
}

// The docked map: a title row, then the rows from `top`; the chosen one highlighted.
static void DrawDockedBandMap(int band, const std::vector<BandMapRow>& rows, int chosen, int& top, bool choosing) {
    const SideArea side = ShownSideArea();
    const int visible = side.rows - 1;
    if (choosing) {
        if (chosen >= 0 && chosen < top) top = chosen;
        if (chosen >= top + visible) top = chosen - visible + 1;
    } else {
        // Out of the choosing, the map keeps the radio (or the first spot) near its middle.
        int middle = 0;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].call.empty()) middle = static_cast<int>(i);
        top = std::max(0, std::min(middle - visible / 2, static_cast<int>(rows.size()) - visible));
    }
    const auto spots = std::count_if(rows.begin(), rows.end(), [](const BandMapRow& r) { return !r.call.empty(); });
    std::string title = " " + BandName(band) + " m band map" +
                        (choosing ? ": \x18\x19 \x1B\x1A Enter, Esc" : ", " + std::to_string(spots) + " spots, Alt-D");
    PutSideRow(0, title, Attribute(colourBlue, colourYellow), side.columns);
    for (int y = 0; y < visible; ++y) {
        const int i = top + y;
        if (i >= static_cast<int>(rows.size())) {
            PutSideRow(y + 1, "", bandMapText, side.columns);
            continue;
        }
        const BandMapRow row = MarkedRow(rows[static_cast<size_t>(i)], band);
        PutSideRow(y + 1, BandMapRowText(row, side.columns - 1), RowAttribute(row, choosing && i == chosen),
                   side.columns);
    }
}

struct DockedState {
    int band = 0;
    SideArea side;
    int64_t minute = -1;
    int nextQso = 0;  // a contact logged changes the marks
};
static DockedState docked;

void RefreshDockedBandMap(bool news) {
    if (!BandMapDocked()) return;
    const DockedState now{qsoLog.currentBand, ShownSideArea(), ClusterNowSeconds() / 60, qsoLog.nextQso};
    if (!news && SideAreaInUse() && now.band == docked.band && now.side == docked.side &&
        now.minute == docked.minute && now.nextQso == docked.nextQso)
        return;
    docked = now;
    const uint64_t radioHz = RadioOnBand(now.band);
    std::vector<BandMapRow> rows = BandMapRows(ClusterSpotsOnBand(now.band), radioHz, ClusterNowSeconds());
    int top = 0;
    DrawDockedBandMap(now.band, rows, -1, top, false);
}

// ---- Choosing a spot ----------------------------------------------------------------------

// The last spot taken, where Ctrl-G goes on from without a radio.
static struct {
    int band = 0;
    uint64_t frequencyHz = 0;
} lastTaken;

// A spot taken: its band becomes the current one at once, radio or not, so a contact
// completed before the radio's next reading arrives is logged on the band it was worked
// on (the radio's reading of that band then changes nothing); the radio is tuned to it.
// Gives the spot's call.
static std::string TakeSpot(const BandMapRow& row, int band) {
    if (band != qsoLog.currentBand) SetCurrentBand(band);
    if (RigInUse()) TuneRig(row.frequencyHz);
    lastTaken = {band, row.frequencyHz};
    return row.call;
}

void ResetBandMap() {
    lastTaken = {};
    docked = DockedState{};
}

std::string TakeNearestSpot() {
    const int band = qsoLog.currentBand;
    const uint64_t radioHz = RadioOnBand(band);
    const std::vector<BandMapRow> rows = BandMapRows(ClusterSpotsOnBand(band), 0, ClusterNowSeconds());
    int row = -1;
    if (radioHz != 0) {
        row = NearestSpotRow(rows, radioHz);
    } else if (!rows.empty()) {
        // The next spot above the last one taken on this band; the lowest after the top.
        const uint64_t from = lastTaken.band == band ? lastTaken.frequencyHz : 0;
        row = 0;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].frequencyHz > from) {
                row = static_cast<int>(i);
                break;
            }
    }
    return row < 0 ? std::string() : TakeSpot(rows[static_cast<size_t>(row)], band);
}

std::string ShowBandMap() {
    int band = qsoLog.currentBand;
    std::string chosenCall;
    int top = 0;
    const bool inSide = BandMapDocked();
    std::string taken;
    bool newsTaken = false;
    if (!inSide) CursorHidden();
    for (;;) {
        const uint64_t radioHz = RadioOnBand(band);
        std::vector<BandMapRow> rows = BandMapRows(ClusterSpotsOnBand(band), radioHz, ClusterNowSeconds());
        int chosen = -1;
        for (size_t i = 0; i < rows.size(); ++i)
            if (!chosenCall.empty() && rows[i].call == chosenCall) chosen = static_cast<int>(i);
        if (chosen < 0) chosen = NearestSpotRow(rows, radioHz);
        chosenCall = chosen >= 0 ? rows[static_cast<size_t>(chosen)].call : std::string();
        if (inSide)
            DrawDockedBandMap(band, rows, chosen, top, true);
        else
            DrawBandMap(band, rows, chosen, top);
        bool key = WaitKeyOrNews();
        if (!key) {
            newsTaken = TakeNews() || newsTaken;  // the spots or the radio changed: drawn again
            if (!inSide) CloseWindow();
            continue;
        }
        uint16_t code = ReadKeyCode();
        if (!inSide) CloseWindow();
        auto step = [&](int by) {
            for (int i = chosen + by; i >= 0 && i < static_cast<int>(rows.size()); i += by)
                if (!rows[static_cast<size_t>(i)].call.empty()) {
                    chosenCall = rows[static_cast<size_t>(i)].call;
                    return;
                }
        };
        if (code == keyEsc || code == keyAltD) break;  // the key that opened it closes it too
        if (code == keyUp) step(-1);
        if (code == keyDown) step(1);
        if (code == keyLeft || code == keyRight) {
            band = code == keyLeft ? (band == 1 ? bandCount : band - 1) : (band == bandCount ? 1 : band + 1);
            chosenCall.clear();
            top = 0;
        }
        if (code == keyEnter && chosen >= 0) {
            taken = TakeSpot(rows[static_cast<size_t>(chosen)], band);
            break;
        }
    }
    if (!inSide) SetBackground(colourGreen);
    docked = DockedState{};  // the docked map shows the current band again, not chosen
    RefreshDockedBandMap(true);
    if (newsTaken) PostNews();  // the radio's news too: the entry line shows its reading
    return taken;
}

// ---- The cluster window -------------------------------------------------------------------

constexpr ScreenRect clusterFrame{1, 2, 80, 18};
constexpr int clusterWidth = clusterFrame.right - clusterFrame.left - 1;
constexpr int clusterLineRows = clusterFrame.bottom - clusterFrame.top - 2;

static std::string NodeSummary() {
    ClusterStatus status = ReadClusterStatus();
    std::string text;
    for (const ClusterNodeStatus& node : status.nodes) {
        const char* link = node.link == ClusterLink::connected ? "connected"
                           : node.link == ClusterLink::lost    ? "lost"
                                                               : "connecting";
        text += " " + node.name + " " + link + ";";
    }
    text += " " + std::to_string(status.spotsHeld) + " spots, " + std::to_string(status.counts.badLines) +
            " bad lines ";
    return text;
}

// The window's contents: the node's summary (or what was said of the last command), the
// last lines, and the command being typed.
static void DrawClusterWindow(const std::string& said, const std::string& command) {
    SetBackground(colourBlack);
    SetTextColor(colourLightGrey);
    ClearWindow();
    std::vector<std::string> lines = ClusterLastLines(static_cast<size_t>(clusterLineRows - 1));
    if (said.empty())
        PutText(1, 1, NodeSummary().substr(0, static_cast<size_t>(clusterWidth)),
                Attribute(colourBlack, colourLightCyan));
    else
        PutText(1, 1, said.substr(0, static_cast<size_t>(clusterWidth)), Attribute(colourBlack, colourLightRed));
    for (size_t i = 0; i < lines.size(); ++i)
        PutText(1, static_cast<int>(i) + 2, lines[i].substr(0, static_cast<size_t>(clusterWidth)),
                Attribute(colourBlack, colourLightGrey));
    PutText(1, clusterLineRows + 1, "> " + command + "_", Attribute(colourBlack, colourWhite));
}

// The window stays open over the log while commands are typed, its lines drawn again at
// each news from the client; Enter on a command sends it, Enter on an empty line, Esc or
// Alt-C closes the window.
void ShowClusterWindow() {
    std::string said, command;
    bool newsTaken = false;
    CursorHidden();
    OpenWindow(clusterFrame.left, clusterFrame.top, clusterFrame.right, clusterFrame.bottom,
               " Cluster: a command and Enter, Esc or an empty line closes ", 15, 15);
    for (;;) {
        DrawClusterWindow(said, command);
        if (!WaitKeyOrNews()) {
            newsTaken = TakeNews() || newsTaken;  // new lines or a link's change: drawn again
            continue;
        }
        const uint8_t key = ReadKeyByte();
        if (key == 0) {
            // An extended key: Alt-C, which opened the window, closes it; no other acts.
            if (ReadKeyByte() == keyAltC >> 8) break;
            continue;
        }
        if (key == 27 || (key == 13 && command.empty())) break;
        if (key == 8) {
            if (!command.empty()) command.pop_back();
        } else if (key == 13) {
            said = SpotCommandProblem(command, station.stationCall);
            if (said.empty() && !SendClusterCommand(command)) said = "No node is connected: the command was not sent.";
            command.clear();
        } else if (key >= 32 && command.size() + 4 < static_cast<size_t>(clusterWidth)) {
            command += static_cast<char>(key);
        }
    }
    CloseWindow();
    SetBackground(colourGreen);
    if (newsTaken) PostNews();  // the radio's news too: the entry line shows its reading
}
