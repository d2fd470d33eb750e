// The broadcasts' XML read back by libxml2: texts of code page 437 escaped and in UTF-8,
// so that a name with & or < and a letter above 7Fh reach the other programs as typed.
#include <gtest/gtest.h>

#include <set>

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
    // The IDs earlier runs sent (a recorder may hold them): FNV-1a of "TEST|OK1XYZ", then
    // the contact's number.
    EXPECT_EQ(first, "a45bdd71602fc5490000000000000001");
}

// On a station network the ID names the node that logged the contact and its number
// there: the same contest's names, and never the ID of any log number, of any other
// node's contact or of another number of the same node.
TEST(BroadcastXml, StationIdsNameNodeAndNumberAndMeetNoLogNumbersId) {
    EXPECT_EQ(StationContactId("TEST", "OK1XYZ", 'B', 7), "a45bdd71602fc5490000004200000007");
    std::set<std::string> ids;
    size_t made = 0;
    for (int n = 1; n <= 3000; ++n, ++made) ids.insert(ContactId("TEST", "OK1XYZ", n));
    for (char node = 'A'; node <= 'H'; ++node)
        for (uint32_t sequence = 1; sequence <= 3000; ++sequence, ++made) {
            std::string id = StationContactId("TEST", "OK1XYZ", node, sequence);
            EXPECT_EQ(id.size(), 32u);
            ids.insert(id);
        }
    EXPECT_EQ(ids.size(), made) << "two contacts under one ID";
}

}  // namespace
#else
// Without libxml2 the datagrams and posts cannot be read back: said as a skip, not passed over.
TEST(BroadcastXmlWithoutXml, NeedsLibxml2) { GTEST_SKIP() << "built without libxml2-dev (make deps)"; }
#endif
