// Super Check Partial: MASTER.SCP read (comments, "!" lines, damaged lines), the partial
// search with "?" and the N+1 search checked against a plain pass over every call, and the
// start-up line with the installed file as the default.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "contest/super_check.h"
#include "contest_fixture.h"
#include "platform/files.h"

namespace {

// Sixteen lines before the closing blank one: three header lines, ten good calls in upper case,
// one in lower case, and three damaged. ok1xyz and OK1XYZ fold into a single entry, so eleven
// calls remain. Changing a line here also means changing the lists and the damaged count in the
// tests that parse it.
const char* const scpFixture =
    "#\n# Release 2026.06.05\n!!Order,1,1\n"
    "OK1ABC\nOK1ABD\nOK1AB\nOK1ABCD\nOK2ABC\nOM1ABC\nDL1ABC\nok1xyz\nOK1XYZ\n"
    "K1ABC\nW1AW\nDL/OK1ABC\nOK1 ABC\nOK1ABC=\nOK1ABCDEFGHIJKL\n\n";

TEST(SuperCheckParse, KeepsTheCallsSortedOnceAndCountsTheDamagedLines) {
    SuperCheck scp = ParseSuperCheck(scpFixture);
    const std::vector<std::string> calls = {"DL/OK1ABC", "DL1ABC", "K1ABC",  "OK1AB",  "OK1ABC", "OK1ABCD",
                                            "OK1ABD",    "OK1XYZ", "OK2ABC", "OM1ABC", "W1AW"};
    EXPECT_EQ(scp.calls, calls);
    EXPECT_EQ(scp.damaged, 3) << "a space inside, a stray character, 15 characters";
    EXPECT_EQ(scp.release, "2026.06.05");
    EXPECT_TRUE(HoldsCall(scp, "OK1XYZ"));
    // Asked for in upper case because calls are folded on reading: had the "!!Order" line been
    // taken for a call, this is how it would be stored.
    EXPECT_FALSE(HoldsCall(scp, "!!ORDER,1,1"));
}

// The order of the calls whatever the file's: sorted with calls added at its end, in
// pieces, backwards (a run a call), with CR or CR LF line ends; each call once.
TEST(SuperCheckParse, TheCallsComeInOrderFromAnyFile) {
    std::vector<std::string> many;
    // The running number at the end keeps all 400 calls distinct, while the digit cycles from 1 to
    // 9: n = 0 gives OK1A0, n = 49 gives OK5A49.
    for (int n = 0; n < 400; ++n) many.push_back("OK" + std::to_string(1 + n % 9) + "A" + std::to_string(n));
    // Ends every call with the terminator, the last one too; the loop that rebuilds the expected
    // list relies on finding one after each call.
    auto joined = [](std::vector<std::string> calls, const char* end) {
        std::string text;
        for (const std::string& call : calls) text += call + end;
        return text;
    };
    std::vector<std::string> sorted = many;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> withTail = sorted;
    // AA1A sorts before the whole list, ZZ9Z after it, OK1A0 repeats a call already there, and
    // DL1ABC breaks the order within the tail itself.
    withTail.insert(withTail.end(), {"AA1A", "ZZ9Z", "OK1A0", "DL1ABC"});
    std::vector<std::string> backwards(sorted.rbegin(), sorted.rend());
    std::vector<std::string> pieces;
    // Deals the sorted list out with a stride of 30: piece 0 takes entries 0, 30, 60 and so on.
    // Each piece is ascending with 13 or 14 calls, and each new piece starts over near the front.
    for (int piece = 0; piece < 30; ++piece)
        for (size_t i = static_cast<size_t>(piece); i < sorted.size(); i += 30) pieces.push_back(sorted[i]);
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"sorted", joined(sorted, "\n")},
        {"calls added at the end", joined(withTail, "\n")},
        {"thirty sorted pieces", joined(pieces, "\r\n")},
        {"backwards", joined(backwards, "\r")},
        {"sorted twice over", joined(sorted, "\n") + joined(sorted, "\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SuperCheck scp = ParseSuperCheck(c.text);
        std::vector<std::string> expected;
        for (size_t at = 0; at < c.text.size();) {
            size_t end = c.text.find_first_of("\r\n", at);
            expected.push_back(c.text.substr(at, end - at));
            // CR LF is stepped over as one line end, so no empty call lands between two lines. At
            // a lone CR closing the text, compare sees one character only, differs, and the step
            // is 1.
            at = end + (c.text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        }
        std::sort(expected.begin(), expected.end());
        // unique drops only neighbouring equals, so the sort has to come first.
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        EXPECT_EQ(scp.calls, expected);
        EXPECT_EQ(scp.damaged, 0);
        // AA1A is in the file of one case only, so the expected answer is looked up for each case;
        // the other two are in all of them.
        for (const char* call : {"AA1A", "OK1A0", "OK5A49"})
            EXPECT_EQ(HoldsCall(scp, call), std::binary_search(expected.begin(), expected.end(), call)) << call;
    }
}

// A plain pass over every call: what the indexed searches must give.
bool Holds(const std::string& call, const std::string& pattern) {
    // Written as a sum because call.size() - pattern.size() would wrap round for a pattern longer
    // than the call; here the loop simply does not run.
    for (size_t at = 0; at + pattern.size() <= call.size(); ++at) {
        bool all = true;
        for (size_t i = 0; i < pattern.size() && all; ++i) all = pattern[i] == '?' || pattern[i] == call[at + i];
        if (all) return true;
    }
    return false;
}

// True when one character replaced, added or left out turns one call into the other; equal calls
// do not count. Which of the two is longer makes no difference.
bool OneOff(const std::string& a, const std::string& b) {
    if (a == b) return false;
    if (a.size() == b.size())
        return std::inner_product(a.begin(), a.end(), b.begin(), 0, std::plus<>(), std::not_equal_to<>()) == 1;
    const std::string& longer = a.size() > b.size() ? a : b;
    const std::string& shorter = a.size() > b.size() ? b : a;
    if (longer.size() != shorter.size() + 1) return false;
    // Leaves out each character of the longer call in turn: W1AWX without its last one is W1AW.
    for (size_t i = 0; i < longer.size(); ++i)
        if (longer.substr(0, i) + longer.substr(i + 1) == shorter) return true;
    return false;
}

// Each typed text is checked twice, against lists written by hand and against the plain pass, so
// an error shared by the search and the helpers would still show. The lists are compared in order,
// so they must be sorted as the calls are.
TEST(SuperCheckSearch, PartialAndNearCallsAsAPassOverEveryCallFindsThem) {
    SuperCheck scp = ParseSuperCheck(scpFixture);
    struct Case {
        const char* typed;
        std::vector<std::string> partial;
        std::vector<std::string> near;
    };
    const Case cases[] = {
        {"OK", {}, {}},  // two characters: no SCP search yet
        {"1AB", {"DL/OK1ABC", "DL1ABC", "K1ABC", "OK1AB", "OK1ABC", "OK1ABCD", "OK1ABD", "OM1ABC"}, {}},
        {"OK1ABC", {"DL/OK1ABC", "OK1ABC", "OK1ABCD"}, {"K1ABC", "OK1AB", "OK1ABCD", "OK1ABD", "OK2ABC", "OM1ABC"}},
        {"OK?ABC", {"DL/OK1ABC", "OK1ABC", "OK1ABCD", "OK2ABC"}, {}},
        {"O??ABC", {"DL/OK1ABC", "OK1ABC", "OK1ABCD", "OK2ABC", "OM1ABC"}, {}},
        {"?1A", {"DL/OK1ABC", "DL1ABC", "K1ABC", "OK1AB", "OK1ABC", "OK1ABCD", "OK1ABD", "OM1ABC", "W1AW"}, {}},
        {"DL1ABD", {}, {"DL1ABC"}},
        {"QQ9QQ", {}, {}},
        {"W1AWX", {}, {"W1AW"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PartialCalls(scp, c.typed, 100), c.partial) << c.typed;
        EXPECT_EQ(NearCalls(scp, c.typed, 100), c.near) << c.typed;
        // The plain pass knows no minimum length: it would find "OK" in OK1ABC, where the search
        // must give nothing.
        if (std::string(c.typed).size() < superCheckFromCharacters) continue;
        std::vector<std::string> partial, near;
        for (const std::string& call : scp.calls) {
            if (Holds(call, c.typed)) partial.push_back(call);
            // A text with "?" gets no near calls, so the expected list stays empty for it.
            if (std::string(c.typed).find('?') == std::string::npos && OneOff(call, c.typed)) near.push_back(call);
        }
        EXPECT_EQ(PartialCalls(scp, c.typed, 100), partial) << c.typed;
        EXPECT_EQ(NearCalls(scp, c.typed, 100), near) << c.typed;
    }
    EXPECT_EQ(PartialCalls(scp, "1AB", 2), (std::vector<std::string>{"DL/OK1ABC", "DL1ABC"})) << "the first, in order";
}

// The indexed searches over Debian's MASTER.SCP agree with the plain pass for many typed
// texts: every call's leading three to six characters, the same with one "?", N+1.
TEST(SuperCheckSearch, TheIndexAgreesWithAPlainPassOverTheInstalledFile) {
    std::ifstream in("/usr/share/hamradio-files/MASTER.SCP", std::ios::binary);
    ASSERT_TRUE(in) << "the hamradio-files package is a build dependency";
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SuperCheck scp = ParseSuperCheck(text);
    // Guards against a file that opens but yields little, which would leave the comparisons below
    // with almost nothing to compare.
    ASSERT_GT(scp.calls.size(), 50000u);
    int checked = 0;
    // Every pattern costs a pass over all calls, so only each 4999th call is typed; more than
    // 50000 calls give at least eleven of them.
    for (size_t i = 0; i < scp.calls.size(); i += 4999) {
        const std::string& call = scp.calls[i];
        for (size_t length = 3; length <= call.size(); ++length) {
            std::string typed = call.substr(0, length);
            std::string wild = typed;
            // Puts the wildcard in the middle: OK1 becomes O?1, OK1ABC becomes OK1?BC.
            wild[length / 2] = '?';
            for (const std::string& pattern : {typed, wild}) {
                std::vector<std::string> partial, near;
                for (const std::string& other : scp.calls) {
                    if (Holds(other, pattern)) partial.push_back(other);
                    if (pattern == typed && OneOff(other, typed)) near.push_back(other);
                }
                // The limit is the number of calls, so no result can be cut short and hide a
                // difference.
                ASSERT_EQ(PartialCalls(scp, pattern, scp.calls.size()), partial) << pattern;
                ASSERT_EQ(NearCalls(scp, pattern, scp.calls.size()), near) << pattern;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 60);
}

class SuperCheckTest : public ContestTest {};

TEST_F(SuperCheckTest, TheFileBesideTheContestWinsOverTheInstalledOne) {
    const std::string installed = FileDirectory() + "/installed.scp";
    // The stream is a temporary, closed at the end of this statement, so the text is on file
    // before the load reads it.
    std::ofstream(installed) << "# Release 2023.05.02.00\nOK1ABC\nOK2ABC\n";
    using Lines = std::vector<std::string>;
    // The first path does not exist, so the load must go on to the next in the list.
    EXPECT_EQ(LoadSuperCheck({FileDirectory() + "/none.scp", installed}),
              (Lines{"Super Check Partial: 2 calls (release 2023.05.02.00).", "  from " + installed}));
    EXPECT_EQ(superCheck.calls.size(), 2u);
    ReplaceFile("master.scp", "OK1ABC\nOK1 ABC\n");
    EXPECT_EQ(LoadSuperCheck({installed}), Lines{"Super Check Partial: 1 calls, 1 damaged lines skipped."})
        << "the contest's own file, no path line";
    // One call, not two or three: a load replaces the earlier calls.
    EXPECT_EQ(superCheck.calls.size(), 1u);
    // Without this the contest's own file would still be found, and the empty list below would not
    // turn the search off.
    std::remove((FileDirectory() + "/master.scp").c_str());
    EXPECT_EQ(LoadSuperCheck({}), Lines{"No MASTER.SCP: Super Check Partial off."});
    EXPECT_FALSE(superCheck.present);
    // A file whose every read fails (EIO), as a failing disk gives.
    ASSERT_EQ(symlink("/proc/self/mem", (FileDirectory() + "/MASTER.SCP").c_str()), 0);
    // The link opens without error and fails only when read, so a successful open must not be
    // enough to settle on the contest's file.
    EXPECT_EQ(LoadSuperCheck({installed}), (Lines{"Super Check Partial: 2 calls (release 2023.05.02.00).", "  from " + installed}))
        << "a contest file that cannot be read gives way to the installed one";
}

}  // namespace
