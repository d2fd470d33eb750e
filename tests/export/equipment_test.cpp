// The equipment form of PRINTLOG: its layout, the answers it keeps, the power and page
// length asked again until they are in range, and the printed log written after it.
#include "export/equipment.h"
#include "export_fixture.h"
#include "platform/keys.h"

namespace {

// Form positions are inside the window (15, 7)-(65, 24): column x is screen column 15 + x.
constexpr int formLeft = 15, formTop = 7;
// For example, FormText(39, 3, 4) reads four cells from screen column 54, row 10.
std::string FormText(int x, int y, int count) { return ScreenText(formLeft + x, formTop + y, count); }

class EquipmentTest : public ExportTest {
protected:
    // The base set-up fills in a complete equipment form, so it is emptied here; whatever the
    // tests then find in it came from the typed answers. The log is loaded because AskEquipment
    // also writes the printed log.
    void SetUp() override {
        ExportTest::SetUp();
        LoadLog(MixedLog(), 5);
        equipment = EquipmentForm{};
    }
};

TEST_F(EquipmentTest, TheFormShowsItsFieldsAndTheDeclarationAndClosesAfterTheAnswers) {
    std::vector<std::string> form;
    std::vector<uint8_t> attrs;
    // Queued ahead of the keys, this action runs while the form still waits for its first answer.
    // It captures locals by reference, so they must live until AskEquipment returns.
    PushAction([&] {
        for (int row = 0; row <= 17; ++row) form.push_back(ScreenText(formLeft, formTop + row, 51));
        attrs = {ScreenAttr(formLeft + 5, formTop + 2), ScreenAttr(formLeft + 2, formTop + 10)};
    });
    PushKeys("FT-1000\r100\rDIPOLE\rOK1XYZ\rOK1KHL\r");
    std::string linesPrompt;
    // Sits between the club answer and the page length, the one moment when this prompt is shown
    // and unanswered.
    PushAction([&] { linesPrompt = FormText(5, 15, 38); });
    PushKeys("50\r");
    // Row 12 lies under the form (rows 7-24), so it has to be read before AskEquipment opens the
    // window.
    std::string before = ScreenRow(12);
    ASSERT_TRUE(AskEquipment("TEST"));
    ASSERT_EQ(form.size(), 18u);
    EXPECT_NE(form[0].find(" C O N T E S T  L O G  P R I N T  "), std::string::npos) << form[0];
    EXPECT_EQ(form[2].substr(5, 9), "EQUIPMENT");
    EXPECT_EQ(form[3].substr(5, 7), "TX/RX :");
    EXPECT_EQ(form[3].substr(31, 14), "POWER:       W");
    EXPECT_EQ(form[4].substr(5, 7), "A N T :");
    EXPECT_EQ(form[5].substr(5, 13), "OPERATOR\xEFs  :");
    EXPECT_EQ(form[6].substr(5, 6), "CLUB :");
    EXPECT_EQ(form[10].substr(1, 47), " This is to certify that in the contest I have ");
    EXPECT_EQ(form[13].substr(1, 24), " ham-spirit principle`s.");
    EXPECT_EQ(attrs[0] & 0x0F, 15) << "the labels in white";
    EXPECT_EQ(attrs[1] & 0x0F, 1) << "the declaration in blue";
    EXPECT_EQ(linesPrompt, "Lines / page   :       (range 30 - 70)");
    EXPECT_EQ(equipment.rig, "FT-1000");
    EXPECT_EQ(equipment.power, 100);
    EXPECT_EQ(equipment.antenna, "DIPOLE");
    EXPECT_EQ(equipment.operators, "OK1XYZ");
    EXPECT_EQ(equipment.club, "OK1KHL");
    EXPECT_EQ(equipment.linesPerPage, 50);
    EXPECT_EQ(OpenWindowCount(), 0);
    EXPECT_EQ(ScreenRow(12), before) << "the cells under the form are back";
    EXPECT_NE(FileBytes("TEST.FIL").find("TX/RX    : FT-1000\r\n"), std::string::npos);
}

TEST_F(EquipmentTest, PowerAndLinesPerPageOutOfRangeAreAskedAgainOverABlankedField) {
    std::vector<std::string> powerField;
    PushKeys("\r");
    for (const char* refused : {"0", "X", "-5", ""}) {
        PushKeys(refused);
        PushKey(keyEnter);
        PushAction([&] { powerField.push_back(FormText(39, 3, 4)); });
    }
    // 9999 ends the power question; the three further Enters leave antenna, operators and club
    // empty.
    PushKeys("9999\r\r\r\r");
    int pagePrompts = 0;
    // 300 is a telling value: cut to eight bits it is 44, cut to two characters 30, and both would
    // pass. The last entry ends in the letter O.
    for (const char* refused : {"29", "71", "300", "3O"}) {
        PushKeys(refused);
        PushKey(keyEnter);
        PushAction([&] { ++pagePrompts; });
    }
    PushKeys("70\r");
    ASSERT_TRUE(AskEquipment("TEST"));
    EXPECT_EQ(powerField, std::vector<std::string>(4, "    ")) << "each refused answer is blanked";
    EXPECT_EQ(pagePrompts, 4);
    EXPECT_EQ(equipment.power, 9999);
    EXPECT_EQ(equipment.linesPerPage, 70);
    // A refused value taken as good would end the form early and leave script items behind.
    EXPECT_EQ(PendingScriptItems(), 0u);
}

TEST_F(EquipmentTest, TheFormStartsEmptyAndALongAnswerIsCutToItsField) {
    PushKeys("OLD RIG\r5\rOLD ANT\rOLD OPS\rOLD CLUB\r30\r");
    ASSERT_TRUE(AskEquipment("TEST"));
    // Empty answers must replace the old texts, not keep them; 40 letters go into a field of 35.
    PushKeys("\r6\r" + std::string(40, 'A') + "\r\r\r31\r");
    ASSERT_TRUE(AskEquipment("TEST"));
    EXPECT_EQ(equipment.rig, "");
    EXPECT_EQ(equipment.antenna, std::string(35, 'A'));
    EXPECT_EQ(equipment.club, "");
    EXPECT_EQ(equipment.power, 6);
}

}  // namespace
