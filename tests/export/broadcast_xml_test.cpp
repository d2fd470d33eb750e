// The broadcasts' XML read back by libxml2: texts of code page 437 escaped and in UTF-8,
// so that a name with & or < and a letter above 7Fh reach the other programs as typed.
#include <gtest/gtest.h>

#include "export/n1mm_broadcast.h"

#ifdef VARNO_TEST_XML
#include "export/xml_document.h"

namespace {

TEST(BroadcastXml, TextsAreEscapedAndInUtf8) {
    const struct {
        const char* cp437;
        const char* read;  // what a parser reads back (UTF-8)
    } cases[] = {
        {"OK1ABC/P", "OK1ABC/P"},
        {"A&B <C> \"D\" 'E'", "A&B <C> \"D\" 'E'"},
        {"K\x81hn \x8E\xE1", "K\xC3\xBChn \xC3\x84\xC3\x9F"},  // Kühn Äß
        {"]]>&amp;", "]]>&amp;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cp437);
        ContactValues contact;
        contact.call = c.cp437;
        contact.myCall = c.cp437;
        contact.sentExchange = c.cp437;
        std::string error;
        for (const std::string& xml : {ContactXml("contactinfo", contact, c.cp437, c.cp437, false),
                                       ContactDeleteXml(contact, c.cp437)}) {
            std::optional<XmlElement> root = ParseXml(xml, &error);
            ASSERT_TRUE(root) << error << "\n" << xml;
            EXPECT_EQ(root->Child("call"), c.read);
            EXPECT_EQ(root->Child("StationName"), c.read);
        }
        RadioValues radio{14'025'000, "CW", c.cp437, c.cp437};
        std::optional<XmlElement> root = ParseXml(RadioInfoXml(radio, c.cp437), &error);
        ASSERT_TRUE(root) << error;
        EXPECT_EQ(root->Child("OpCall"), c.read);
        EXPECT_EQ(root->Child("Freq"), "1402500") << "units of 10 Hz";
    }
}

TEST(BroadcastXml, AContactKeepsItsIdThroughEditsAndEachContactHasItsOwn) {
    std::string first = ContactId("TEST", "OK1XYZ", 1);
    EXPECT_EQ(first, ContactId("TEST", "OK1XYZ", 1));
    for (std::string other : {ContactId("TEST", "OK1XYZ", 2), ContactId("TEST2", "OK1XYZ", 1),
                              ContactId("TEST", "OM3XYZ", 1), ContactId("TES", "TOK1XYZ", 1)})
        EXPECT_NE(first, other);
}

}  // namespace
#else
// Without libxml2 the datagrams and posts cannot be read back: said as a skip, not passed over.
TEST(BroadcastXmlWithoutXml, NeedsLibxml2) { GTEST_SKIP() << "built without libxml2-dev (make deps)"; }
#endif
