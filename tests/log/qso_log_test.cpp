// The contact record's layout, the slot table's capacity rule, and the number and band texts.
#include <gtest/gtest.h>

#include <cstddef>

#include "log/qso_log.h"

namespace {

// Each text field takes a length byte plus its characters, without padding: the call takes 1 + 14
// bytes, from 21 to 35, and rstSent follows at 36. Changing a field's width or order moves the
// fields after it.
TEST(QsoRecordLayout, FieldsLieAtTheirFileOffsets) {
    EXPECT_EQ(offsetof(QsoRecord, number), 0u);
    EXPECT_EQ(offsetof(QsoRecord, date), 5u);
    EXPECT_EQ(offsetof(QsoRecord, time), 12u);
    EXPECT_EQ(offsetof(QsoRecord, band), 17u);
    EXPECT_EQ(offsetof(QsoRecord, call), 21u);
    EXPECT_EQ(offsetof(QsoRecord, rstSent), 36u);
    EXPECT_EQ(offsetof(QsoRecord, rstRcvd), 40u);
    EXPECT_EQ(offsetof(QsoRecord, nrr), 44u);
    EXPECT_EQ(offsetof(QsoRecord, mode), 49u);
    EXPECT_EQ(offsetof(QsoRecord, multiplier), 53u);
    EXPECT_EQ(offsetof(QsoRecord, points), 60u);
    QsoRecord record;
    record.call.Set("DL/OK1ABCDEFGHIJK");  // cut to 14
    EXPECT_EQ(record.call.Text(), "DL/OK1ABCDEFGH");
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    EXPECT_EQ(bytes[21], 14);
    EXPECT_EQ(bytes[22], 'D');
}

TEST(QsoLogSlots, CapacityIsFreeMemoryByAHundredAtMost3000) {
    struct Row { uint64_t freeBytes; int capacity; };
    // 400'000 bytes would give 4000 slots and are held to 3000, while 99 bytes give none. The
    // largest value checks that the limit applies before the quotient is narrowed to an int, which
    // couldn't hold it.
    for (Row row : {Row{250'000, 2500}, Row{400'000, 3000}, Row{99, 0}, Row{UINT64_MAX, 3000}}) {
        AllocateLog(row.freeBytes);
        EXPECT_EQ(qsoLog.capacity, row.capacity) << row.freeBytes;
    }
    AllocateLog();
    EXPECT_EQ(RecordAt(7).number.Text(), "   7");
    EXPECT_EQ(RecordAt(2999).call.length, 0);
    EXPECT_EQ(RecordAt(2999).points, 0);
    // There is no fixture here, so the test releases the slots itself.
    FreeLog();
}

TEST(QsoLogTexts, NumbersAndBands) {
    struct Row { int n; const char* text; const char* shown; };
    // The shown form puts zeros for the blanks but keeps the first column blank below 1000.
    for (Row row : {Row{7, "   7", " 007"}, Row{42, "  42", " 042"}, Row{123, " 123", " 123"},
                    Row{1234, "1234", "1234"}}) {
        EXPECT_EQ(NumberText(row.n), row.text);
        EXPECT_EQ(DisplayNumber(FreshRecord(row.n)), row.shown);
    }
    EXPECT_EQ(BandOfText("80 "), 2);
    EXPECT_EQ(BandOfText("160"), 1);
    EXPECT_EQ(BandOfText("10 m"), 6);  // the first three characters count
    // Two characters don't match the padded "80 ", and 0 means no band.
    EXPECT_EQ(BandOfText("80"), 0);
    EXPECT_EQ(BandText(1), "160");
    EXPECT_EQ(BandText(6), "10 ");
    EXPECT_EQ(BandText(7), "");
}

}  // namespace
