// Damaged records in the exports: a control byte in any text of a record (a call holding
// CR LF, a tab in the time) never reaches a written file, where it would break a line or
// split one in two; it is written as '?' and the record counted once, whatever number of
// exports wrote it.
#include "export/adif.h"
#include "export/cabrillo.h"
#include "export/export_file.h"
#include "export/printed_log.h"
#include "export/result_file.h"
#include "export_fixture.h"

namespace {

class ControlBytesTest : public ExportTest {};

// The bytes below 32 and 127 that are not part of a line end (nor the printed log's own
// form feed line).
std::string StrayControlBytes(std::string_view text) {
    std::string stray;
    for (size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 32 && byte != 127) continue;
        if (text.substr(i, 2) == "\r\n" || (i > 0 && text.substr(i - 1, 2) == "\r\n")) continue;
        if (text.substr(i, 3) == formFeedLine && (i == 0 || text[i - 1] == '\n')) continue;
        stray += std::to_string(byte) + "@" + std::to_string(i) + " ";
    }
    return stray;
}

TEST_F(ControlBytesTest, NoExportWritesAControlByteAndEachDamagedRecordIsCountedOnce) {
    std::vector<Contact> log = {Worked("20 ", "DL1ABC"), Worked("20 ", "OK1\r\nQSO"), Worked("40 ", "W1AW"),
                                Worked("80 ", "DL2ABC")};
    log[2].time = "1\t00";
    log[2].nrr = "0\x7f";
    log[3].rstRcvd = std::string("5\0" "9", 3);
    LoadLog(log, 4);
    ForgetCleanedRecords();
    ASSERT_TRUE(WriteCabrilloLog("TEST"));
    ASSERT_TRUE(WriteAdifLog("TEST"));
    ASSERT_TRUE(WriteResultFile("TEST"));
    ASSERT_TRUE(WritePrintedLog("TEST"));
    for (const char* name : {"TEST.CBR", "TEST.ADI", "TEST.RES", "TEST.FIL"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(StrayControlBytes(FileBytes(name)), "");
    }
    int qsoLines = 0;
    for (const std::string& line : CrLfLines(FileBytes("TEST.CBR"))) {
        if (line.rfind("QSO:", 0) == 0) ++qsoLines;
        // Every Cabrillo line begins with its tag: the tail of a split line has none.
        size_t colon = line.find(':');
        EXPECT_TRUE(colon != std::string::npos && colon > 0 &&
                    line.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ-") == colon)
            << "no tag: " << line;
    }
    EXPECT_EQ(qsoLines, 4);
    EXPECT_NE(FileBytes("TEST.RES").find("OK1??QSO"), std::string::npos);
    EXPECT_EQ(CleanedRecordCount(), 3u);
    EXPECT_EQ(RecordAt(2).call, "OK1\r\nQSO") << "the log itself is left as it is";
}

}  // namespace
