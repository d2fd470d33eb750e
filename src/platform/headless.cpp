// Headless platform operations.
#include "platform/headless.h"

#include <stdlib.h>

#include <deque>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/news.h"
#include "platform/platform.h"
#include "platform/video.h"

// Stands in for the platform with functions that take keys from a scripted queue and record what
// they are asked to do. StartHeadless installs them in platformOps and resets the state; the Push
// functions then fill keyScript, and the code under test drains it by polling, reading or waiting.
// Actions in the queue run inside those calls, in the middle of the flow. Call StartHeadless
// before pushing, since it empties the queue.
HeadlessState headless;

// Holds a pause, an action or a key byte; byte counts just when pause is false and action is
// empty.
struct ScriptItem {
    uint8_t byte = 0;
    std::function<void()> action;
    bool pause = false;  // the keys behind it are typed later
};

static std::deque<ScriptItem> keyScript;

// Runs the actions at the head of the script so that a pending test sees the next key.
static void RunLeadingActions() {
    while (!keyScript.empty() && !keyScript.front().pause && keyScript.front().action) {
        // Moved out and popped before it runs, because the action may itself push items or clear
        // the script.
        auto action = std::move(keyScript.front().action);
        keyScript.pop_front();
        action();
    }
}

static void HeadlessPresent() { ++headless.presents; }

static bool HeadlessPollKey() {
    ++headless.presents;
    RunLeadingActions();
    return !keyScript.empty() && !keyScript.front().pause;
}

static uint8_t HeadlessReadKeyByte() {
    if (foregroundWakeHook) foregroundWakeHook();
    RunLeadingActions();
    // Several pauses in a row are all passed, with the actions behind each one run on the way;
    // afterwards the front is a key or the script is empty.
    while (!keyScript.empty() && keyScript.front().pause) {
        keyScript.pop_front();  // a blocking read waits for the keys typed later
        RunLeadingActions();
    }
    if (keyScript.empty()) throw KeyScriptEnded{};
    uint8_t byte = keyScript.front().byte;
    keyScript.pop_front();
    return byte;
}

// A key first; news is seen where the script stands at a pause or at its end.
static bool HeadlessWaitKeyOrNews() {
    for (;;) {
        RunLeadingActions();
        if (!keyScript.empty() && !keyScript.front().pause) return true;
        if (NewsPosted()) return false;
        if (keyScript.empty()) throw KeyScriptEnded{};
        // The next round runs the actions behind the pause before it looks for news. With a pause,
        // an action that posts news and another pause, the second round returns false.
        keyScript.pop_front();  // the keys behind the pause are typed now
    }
}

static void HeadlessSleepMs(uint32_t ms) {
    headless.sleptMs += ms;
    // Widened before multiplying: in 32 bits the microseconds would wrap above 4294967 ms.
    AdvanceFakeClock(int64_t{ms} * 1000);
}

static void HeadlessSetCursorShape(uint8_t startLine, uint8_t endLine) {
    headless.cursorStart = startLine;
    headless.cursorEnd = endLine;
}

static void HeadlessSetTone(uint16_t hz) { headless.tones.push_back({MonotonicMicros(), hz}); }

void StartHeadless(const std::string& directory) {
    // Filled by position, so the order must match the members of platformOps.
    platformOps = {HeadlessPresent, HeadlessPollKey, HeadlessReadKeyByte, HeadlessSleepMs,
                   HeadlessSetCursorShape, HeadlessSetTone, false};
    platformOps.waitKeyOrNews = HeadlessWaitKeyOrNews;
    headless = HeadlessState{};
    keyScript.clear();
    ResetCells();
    ResetConsole();
    UseFakeClock(EpochMicros(2026, 5, 9, 12, 0, 0));
    SetFileDirectory(directory);
}

// The cast keeps bytes from 80h up as 128 to 255 where char is signed.
void PushKeys(std::string_view keys) {
    for (char c : keys) keyScript.push_back({static_cast<uint8_t>(c), {}});
}

void PushKey(uint16_t code) {
    if (code < 256) {
        keyScript.push_back({static_cast<uint8_t>(code), {}});
    } else {
        // Sent as two bytes, 0 and then the scan code: 0x3B00 becomes 0 and 0x3B.
        keyScript.push_back({0, {}});
        keyScript.push_back({static_cast<uint8_t>(code >> 8), {}});
    }
}

// An empty function would be read as the key byte 0, since a set action is what marks the item.
void PushAction(std::function<void()> action) { keyScript.push_back({0, std::move(action), false}); }

void PushPause() { keyScript.push_back({0, {}, true}); }

// Counts actions and pauses too, and an extended key as two items.
size_t PendingScriptItems() { return keyScript.size(); }
void ClearKeyScript() { keyScript.clear(); }

std::string ScreenText(int column, int row, int count) {
    std::string text;
    // Stops at the right edge, so the text may be shorter than count: from column 78 of 80, a
    // count of 10 gives 3 characters.
    for (int i = 0; i < count && column - 1 + i < screenColumns; ++i)
        text += static_cast<char>(ReadCell(column - 1 + i, row - 1).ch);
    return text;
}

std::string ScreenRow(int row) { return ScreenText(1, row, screenColumns); }

uint8_t ScreenAttr(int column, int row) { return ReadCell(column - 1, row - 1).attr; }

int ScreenCursorColumn() { return console.cursorColumn + 1; }
int ScreenCursorRow() { return console.cursorRow + 1; }

// The scratch directories of this process, removed with their files when it ends.
static std::vector<std::string> scratchDirectories;

static void RemoveScratchDirectories() {
    std::error_code ignored;
    for (const std::string& directory : scratchDirectories)
        std::filesystem::remove_all(directory, ignored);
    scratchDirectories.clear();
}

std::string MakeScratchDirectory(std::string_view label) {
    std::string pattern = (std::filesystem::temp_directory_path() / ("varno-" + std::string(label) + "-XXXXXX")).string();
    // mkdtemp writes the chosen name over the X's in place, so pattern is the real path
    // afterwards.
    if (!mkdtemp(pattern.data())) throw RunTimeError{"create directory", pattern, errno, {}};
    // The list is empty just before the first directory, so the exit handler is registered once.
    if (scratchDirectories.empty()) std::atexit(RemoveScratchDirectories);
    scratchDirectories.push_back(pattern);
    return pattern;
}
