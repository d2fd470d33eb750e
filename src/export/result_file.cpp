// The .RES file: MM/DD/YY, time, number, band, mode, call in 14 columns, RST received.
#include "export/result_file.h"

#include "export/export_file.h"
#include "log/qso_log.h"
#include "screen/windows.h"

// Turns each logged contact into one text line, numbered by its place in the log, and saves all
// the lines in a single call; an empty log gives an empty text.
constexpr int resultBarRow = 19;

// The stored date is DDMMYY, so 251123 comes out as 11/25/23.
static std::string ResultLine(int n, const QsoRecord& r) {
    std::string_view date = r.date.View();
    return Copy(date, 3, 2) + "/" + Copy(date, 1, 2) + "/" + Copy(date, 5, 2) + " " + r.time.Text() + " " +
           PadLeft(std::to_string(n), 4) + " " + r.band.Text() + " " + r.mode.Text() + "  " +
           PadRight(r.call.View(), 14) + " " + r.rstRcvd.Text() + lineEnd;
}

bool WriteResultFile(const std::string& baseName) {
    std::string out;
    for (int q = 1; q < qsoLog.nextQso; ++q) out += ResultLine(q, ExportRecord(q));
    return SaveFileOrSay(baseName + ".RES", out, resultBarRow);
}
