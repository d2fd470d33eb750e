// What the terminal renderer spends on the screen's two extremes: the clock of row 1
// ticking (eight characters, with the cursor waiting in the entry line) and a redraw of
// all 2000 cells. It drives an xterm-256color terminal into a scratch file and reports the
// bytes written per present beside the CPU time.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/platform.h"
#include "platform/terminal.h"
#include "platform/video.h"

namespace {

struct BenchTerminal {
    FILE* out = nullptr;
    FILE* in = nullptr;
    bool ok = false;

    explicit BenchTerminal(const char* term) {
        out = std::tmpfile();
        in = std::fopen("/dev/null", "r");
        ResetCells();
        ResetConsole();
        std::string error;
        ok = out && in && StartTerminalPlatformOn(out, in, term, screenRows, screenColumns, error);
    }
    ~BenchTerminal() {
        StopTerminalPlatform();
        if (out) std::fclose(out);
        if (in) std::fclose(in);
    }
    off_t Written() const {
        std::fflush(out);
        struct stat info {};
        fstat(fileno(out), &info);
        return info.st_size;
    }
};

// The main screen as the entry cycle leaves it: green working area, a status line with
// the clock in its own colours, the cursor in the call field.
void DrawMainScreen() {
    FillCells(0, 0, screenColumns - 1, screenRows - 1, Cell{' ', 0x2F});
    for (int column = 60; column < screenColumns; ++column) WriteCell(column, 0, Cell{' ', 0x1E});
    WriteCellChars(70, 0, "00:00:00");
    SetWindow(2, 10, 60, 17);
    MoveCursor(24, 2);
}

void ClockUpdate(benchmark::State& state, const char* term, bool allDigits) {
    BenchTerminal terminal(term);
    if (!terminal.ok) {
        state.SkipWithError("terminal did not start");
        return;
    }
    DrawMainScreen();
    platformOps.present();
    // 09:59:59 -> 10:00:00 changes all eight characters (six digits); a usual second one.
    const char* texts[2][2] = {{"12:34:56", "12:34:57"}, {"09:59:59", "10:00:00"}};
    int64_t presents = 0;
    off_t clockBytes = 0;
    for (auto _ : state) {
        // Between two ticks the operator types into the entry line, in other colours.
        state.PauseTiming();
        WriteCell(24, 10, Cell{static_cast<uint8_t>('A' + presents % 26), 0x2F});
        platformOps.present();
        off_t before = terminal.Written();
        state.ResumeTiming();
        WriteCellChars(70, 0, texts[allDigits][presents & 1]);
        platformOps.present();
        state.PauseTiming();
        clockBytes += terminal.Written() - before;
        state.ResumeTiming();
        ++presents;
    }
    state.counters["bytes"] =
        benchmark::Counter(static_cast<double>(clockBytes) / static_cast<double>(presents));
}

void FullRedraw(benchmark::State& state, const char* term) {
    BenchTerminal terminal(term);
    if (!terminal.ok) {
        state.SkipWithError("terminal did not start");
        return;
    }
    DrawMainScreen();
    platformOps.present();
    int64_t presents = 0;
    off_t before = terminal.Written();
    for (auto _ : state) {
        // Every cell changes: a new character in alternating colours.
        for (int row = 0; row < screenRows; ++row)
            for (int column = 0; column < screenColumns; ++column) {
                auto ch = static_cast<uint8_t>('A' + (row * 7 + column * 3 + presents * 11) % 26);
                auto attr = static_cast<uint8_t>(((row + presents) & 1) ? 0x2F : 0x1E);
                WriteCell(column, row, Cell{ch, attr});
            }
        platformOps.present();
        ++presents;
    }
    state.counters["bytes"] = benchmark::Counter(static_cast<double>(terminal.Written() - before) /
                                                 static_cast<double>(presents));
}

BENCHMARK_CAPTURE(ClockUpdate, secondXterm, "xterm-256color", false);
BENCHMARK_CAPTURE(ClockUpdate, allDigitsXterm, "xterm-256color", true);
BENCHMARK_CAPTURE(ClockUpdate, secondLinux, "linux", false);
BENCHMARK_CAPTURE(FullRedraw, xterm, "xterm-256color");
BENCHMARK_CAPTURE(FullRedraw, linux, "linux");

}  // namespace

BENCHMARK_MAIN();
