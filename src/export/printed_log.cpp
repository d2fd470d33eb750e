// The .FIL file, written in one pass: cover page, multiplier page, log pages. A form feed
// line ends every page.
#include "export/printed_log.h"

#include "contest/rules.h"
#include "export/equipment.h"
#include "export/export_file.h"
#include "log/entry_category.h"
#include "log/station_setup.h"
#include "platform/clock.h"
#include "platform/version.h"
#include "screen/text_helpers.h"
#include "screen/windows.h"

// Builds the whole printed log in one string and saves it with a single call; the page functions
// only append to `out`. WritePrintedLog takes the entry record's number from qsoLog and works out
// the page count first, because the page heads print it, then adds cover, multiplier page and log
// pages in printing order. MultiplierPage refreshes the shared `bandUsed` flags before reading
// them and takes its totals from the score tallies, while LogPages sums the records of each page
// itself.
constexpr int printedLogBarRow = 19;
constexpr int slotsPerLine = 16;

// The banner letters V, A, R, N, O, 12 columns by 10 rows each, two columns apart: 68
// columns in all.
static const char* const bannerLetters[5][10] = {
    {"##        ##", "##        ##", " ##      ## ", " ##      ## ", "  ##    ##  ",
     "  ##    ##  ", "   ##  ##   ", "   ##  ##   ", "    ####    ", "     ##     "},
    {"    ####    ", "   ##  ##   ", "  ##    ##  ", " ##      ## ", "##        ##",
     "############", "##        ##", "##        ##", "##        ##", "##        ##"},
    {"#########   ", "##      ##  ", "##       ## ", "##      ##  ", "#########   ",
     "##    ##    ", "##     ##   ", "##      ##  ", "##       ## ", "##        ##"},
    {"##        ##", "###       ##", "####      ##", "## ##     ##", "##  ##    ##",
     "##   ##   ##", "##    ##  ##", "##     ## ##", "##      ####", "##       ###"},
    {"  ########  ", " ##      ## ", "##        ##", "##        ##", "##        ##",
     "##        ##", "##        ##", "##        ##", " ##      ## ", "  ########  "},
};
constexpr int bannerRows = 10, bannerYearRow = 6;
constexpr size_t bannerCutBeforeYear = 61;

std::string DashedDate(std::string_view date) {
    return Copy(date, 1, 2) + "-" + Copy(date, 3, 2) + "-" + Copy(date, 5, 2);
}

static void Line(std::string& out, std::string_view text = {}) {
    out += text;
    out += lineEnd;
}

static void EmptyLines(std::string& out, int count) {
    for (int i = 0; i < count; ++i) Line(out);
}

static std::string Repeated(size_t count, char c) { return std::string(count, c); }

// `row` is an index from 0 to bannerRows - 1.
static std::string BannerRow(int row) {
    std::string text;
    for (int letter = 0; letter < 5; ++letter) {
        if (letter > 0) text += "  ";
        text += bannerLetters[letter][row];
    }
    return text;
}

// `today` is read once by the caller, so the year in the banner, the title and the signature line
// agrees.
static void CoverPage(std::string& out, const ClockTime& today) {
    const std::string year = std::to_string(today.year);
    EmptyLines(out, 3);
    for (int row = 0; row < bannerRows; ++row) {
        std::string text = BannerRow(row);
        // The O starts after 56 columns, so the cut at 61 keeps its left stroke and three blanks.
        // Two more blanks and a four-digit year make 67 columns, the year standing where the right
        // stroke would be.
        if (row + 1 == bannerYearRow) text = text.substr(0, bannerCutBeforeYear) + "  " + year;
        Line(out, "  " + text);
    }
    EmptyLines(out, 5);
    Line(out, "           ***** VARNO " + year + " *****");
    EmptyLines(out, 3);
    Line(out, "           C  A  L  L       :  " + station.stationCall);
    Line(out, "           =============================");
    // The band and power words of a chosen category follow the operator class.
    const std::string words = CategoryWords(entryCategory);
    Line(out, "           CATEGOTY         :  " + station.category + " " + (words.empty() ? "" : words + " ") +
                  station.categoryNote);
    Line(out, "           PROV.ABBREV.     :  " + station.district);
    Line(out, "           OPERATOR         :  " + station.operatorName);
    Line(out, "           HOME ADRESS      :  " + station.homeAddress);
    Line(out, "           PORTABLE ADRESS  :  " + station.portableAddress);
    Line(out);
    Line(out, "           EQUIPMENT");
    Line(out, "           ==========");
    Line(out, "           TX/RX    : " + equipment.rig);
    Line(out, "           A N T    : " + equipment.antenna);
    Line(out, std::string("           SOFTWARE : VARNO(OK) ver ") + versionText + " by QQ0QQ");
    EmptyLines(out, 2);
    Line(out, "          This is to certify that in the contest I have operated");
    Line(out, "          my station in accordance to the license resolution, contest");
    Line(out, "          rules and ham-spirit principle`s.");
    EmptyLines(out, 8);
    Line(out, "           DATE  " + std::to_string(today.day) + "-" + std::to_string(today.month) + "-" +
                  year + "                   SIGNATURE................");
    out += formFeedLine;
}

// The band-used flags from records 1 to the entry record.
static void MarkUsedBands(int entryQso) {
    for (bool& used : bandUsed) used = false;
    // The entry record counts too, so a band set there but without a logged contact still gets a
    // section on the multiplier page.
    for (int q = 1; q <= entryQso; ++q) bandUsed[BandOfText(RecordAt(q).band.View())] = true;
    bandUsed[0] = false;  // a band text that is none of the six
}

// Reads the list up to its first empty slot or its capacity. A band with no multipliers still gets
// its heading, a blank list line and a total of 0.
static void BandSection(std::string& out, int band) {
    const std::string name = StripChar(BandText(band), ' ');
    Line(out, "     " + Repeated(69, band == 1 ? '=' : '-'));
    Line(out, "       BAND  " + name + " m :");
    const MultiplierList& list = multiplierLists[band];
    std::string text = "       ";
    int count = 0;
    for (int slot = 0; slot < multiplierListCapacity && !list.slots[slot].empty(); ++slot) {
        text += " " + list.slots[slot] + " ";
        ++count;
        // Looking one slot ahead breaks the line only when another multiplier follows: 16 entries
        // give one line, 17 give two. The capacity test comes first to keep the look-ahead inside
        // the array.
        bool more = slot + 1 < multiplierListCapacity && !list.slots[slot + 1].empty();
        if (count % slotsPerLine == 0 && more) {
            Line(out, text);
            text = "       ";
        }
    }
    Line(out, text);
    Line(out, "       TOTAL(" + name + " m):  " + std::to_string(count));
}

static void MultiplierPage(std::string& out, int entryQso, int pageCount) {
    Line(out, "                             PAGE   : 2/" + std::to_string(pageCount));
    Line(out);
    Line(out, "                  *****  MULTIPLIER LIST  *****");
    EmptyLines(out, 2);
    MarkUsedBands(entryQso);
    for (int band = 1; band <= bandCount; ++band)
        if (bandUsed[band]) BandSection(out, band);
    Line(out, "     " + Repeated(69, '-'));
    EmptyLines(out, 2);
    const ScoreTotals totals = ComputeTotals(score, multiplierLists);
    // The entry record is not a logged contact: with the entry at 101 the count is 100.
    Line(out, "           NUMBER OF QSO    :  " + std::to_string(entryQso - 1));
    Line(out, "           NUMBER OF POINTS :  " + std::to_string(totals.totalPoints));
    // The hex escape ends at the `s` because that is no hex digit; a letter from a to f there
    // would be read as part of the number.
    Line(out, "           MULTIPLIER\xEFs     :  " + std::to_string(totals.totalMultipliers));
    Line(out, "           CLAIMED SCORE    :  " + std::to_string(totals.claimedScore));
    Line(out, Repeated(10, ' ') + Repeated(31, '\xCD'));
    out += formFeedLine;
}

static void PageHead(std::string& out, int page, int pageCount) {
    Line(out);
    Line(out, "                             PAGE   : " + std::to_string(page) + "/" + std::to_string(pageCount));
    EmptyLines(out, 2);
    Line(out, "    " + Repeated(67, '\xCD'));
    Line(out, "       Nr    DATE    GMT   MO   CALL          BAND Rs  Ror NrR P Mult");
    Line(out, "    " + Repeated(67, '\xCD'));
}

// The fields follow the headings in PageHead, so a changed width or order here has to be followed
// there.
static std::string LogLine(const QsoRecord& r) {
    return "     " + r.number.Text() + "  " + DashedDate(r.date.View()) + "  " + r.time.Text() + "  " +
           r.mode.Text() + "  " + PadRight(r.call.View(), 14) + " " + r.band.Text() + " " +
           r.rstSent.Text() + " " + r.rstRcvd.Text() + " " + r.nrr.Text() + " " +
           std::to_string(r.points) + " " + r.multiplier.Text();
}

// The closing lines of a page: the double rule, the page's totals, the short rule, the
// form feed.
static void PageFoot(std::string& out, const std::string& totals) {
    Line(out, "    " + Repeated(67, '\xCD'));
    Line(out, totals);
    Line(out, Repeated(41, ' ') + Repeated(30, '\xCD'));
    out += formFeedLine;
}

static void LogPages(std::string& out, int entryQso, int perPage, int pageCount) {
    int page = 3, pagePoints = 0, pageMultipliers = 0;
    PageHead(out, page, pageCount);
    for (int q = 1; q < entryQso; ++q) {
        const QsoRecord& record = ExportRecord(q);
        Line(out, LogLine(record));
        pagePoints += record.points;
        pageMultipliers += CurrentRules().multipliersInText(record.multiplier.View());
        // `q` counts from 1, so the remainder is zero on the last line of a full page.
        if (q % perPage != 0) continue;
        PageFoot(out, Repeated(42, ' ') + "Total on this side " + PadLeft(std::to_string(pagePoints), 3) +
                          " " + PadLeft(std::to_string(pageMultipliers), 2));
        pagePoints = pageMultipliers = 0;
        PageHead(out, ++page, pageCount);
    }
    // With no contacts, page 3 is left with its heading alone.
    if (entryQso <= 1) return;
    // The version text is padded to the 42 columns that are blank in a full page's foot, so both
    // totals start in the same column.
    PageFoot(out, PadRight(std::string("    VARNOContest v ") + versionText, 42) + "Total on this page " +
                      PadLeft(std::to_string(pagePoints), 2) + " " +
                      PadLeft(std::to_string(pageMultipliers), 3));
}

bool WritePrintedLog(const std::string& baseName) {
    const int entryQso = qsoLog.nextQso;
    // A page length of zero or less becomes 1, since it is a divisor both here and in LogPages.
    const int perPage = equipment.linesPerPage > 0 ? equipment.linesPerPage : 1;
    // Two fixed pages plus entryQso / perPage rounded up. The entry number is one above the
    // contacts, which covers the page LogPages opens after a full one: 100 contacts at 50 a page
    // give 101 / 50 + 2 + 1 = 5, page 5 having no contacts; 99 contacts give 100 / 50 + 2 = 4.
    const int pageCount = entryQso / perPage + 2 + (entryQso % perPage != 0 ? 1 : 0);
    std::string out;
    CoverPage(out, ReadClock());
    MultiplierPage(out, entryQso, pageCount);
    LogPages(out, entryQso, perPage, pageCount);
    return SaveFileOrSay(baseName + ".FIL", out, printedLogBarRow);
}
