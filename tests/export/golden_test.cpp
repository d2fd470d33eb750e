// The four exports of a few small logs, byte for byte against the files kept in golden/:
// an empty log, the mixed log of export_fixture.h, and 99 and 100 contacts at 50 lines a
// page. VARNO_UPDATE_GOLDEN=1 writes the kept files anew; they are then read by hand.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "export/adif.h"
#include "export/cabrillo.h"
#include "export/equipment.h"
#include "export/printed_log.h"
#include "export/result_file.h"
#include "export_fixture.h"

namespace {

const std::string goldenDirectory = VARNO_SOURCE_DIR "/tests/export/golden/";

std::string KeptFile(const std::string& name) {
    std::ifstream in(goldenDirectory + name, std::ios::binary);
    if (!in) return "(no kept file " + name + ")";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Compares the written file with the kept one, or keeps it when asked to.
void ExpectKept(const std::string& written, const std::string& keptName) {
    if (const char* update = std::getenv("VARNO_UPDATE_GOLDEN"); update && *update == '1') {
        std::ofstream(goldenDirectory + keptName, std::ios::binary) << written;
        return;
    }
    std::string kept = KeptFile(keptName);
    if (written == kept) return;
    std::vector<std::string> got = CrLfLines(written), want = CrLfLines(kept);
    size_t line = 0;
    while (line < got.size() && line < want.size() && got[line] == want[line]) ++line;
    ADD_FAILURE() << keptName << " differs first at line " << line + 1 << ":\n  written: "
                  << (line < got.size() ? got[line] : "(end)") << "\n  kept:    "
                  << (line < want.size() ? want[line] : "(end)");
}

struct GoldenCase {
    const char* name;
    std::vector<Contact> log;
    int currentBand;
    uint8_t linesPerPage;
    bool allFour;  // else the printed log only
};

class GoldenTest : public ExportTest {};

TEST_F(GoldenTest, EveryExportMatchesItsKeptFile) {
    const GoldenCase cases[] = {
        {"empty", {}, 3, 30, true},
        {"mixed", MixedLog(), 5, 30, true},
        {"long99", LongLog(99), 4, 50, false},
        {"long100", LongLog(100), 4, 50, false},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        LoadLog(c.log, c.currentBand);
        equipment.linesPerPage = c.linesPerPage;
        const std::string base = c.name;
        ASSERT_TRUE(WritePrintedLog("TEST"));
        ExpectKept(FileBytes("TEST.FIL"), base + ".FIL");
        if (c.allFour) {
            ASSERT_TRUE(WriteCabrilloLog("TEST"));
            ASSERT_TRUE(WriteAdifLog("TEST"));
            ASSERT_TRUE(WriteResultFile("TEST"));
            ExpectKept(FileBytes("TEST.CBR"), base + ".CBR");
            ExpectKept(FileBytes("TEST.ADI"), base + ".ADI");
            ExpectKept(FileBytes("TEST.RES"), base + ".RES");
        }
        TearDown();
    }
}

}  // namespace
