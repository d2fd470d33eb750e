// What the disk holds whatever happens to it, through the real program: a completed
// contact is synced before the entry line moves on and the quit rewrite goes through a
// synced temporary file; a record the disk refuses stays in memory under a bar until a
// later completion or the quit writes it; contest files that are links, no regular files
// or read-only, and directories that are full or read-only, are found at start; what a
// kill left of a rewrite is cleared away.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "app/logging_fixture.h"
#include "log/log_file.h"
#include "platform/file_faults.h"

namespace {

// Each test lays down a contest, queues keys and actions, and hands control to Run, which plays
// the queue through the program. Actions sit between keys, so a fault is armed or lifted, or the
// screen and the log sampled, at a known point of the run. The samples go into locals captured by
// reference and are judged once Run has returned. File calls are noted meanwhile in the shared
// fileFaults, which also carries the faults to a chosen kind of call.
class DurabilityTest : public LoggingTest {
protected:
    // The watch starts once the base fixture stands and stops before it is taken down. The looping
    // tests below call SetUp and TearDown themselves inside the framework's own pair, so each must
    // bear running twice in a row.
    void SetUp() override {
        LoggingTest::SetUp();
        WatchFileCalls();
    }
    void TearDown() override {
        StopWatchingFileCalls();
        LoggingTest::TearDown();
    }
};

// The bar on the log window's bottom edge, without the edge around it.
std::string EdgeBar() {
    // Blanks and the double line are stripped from both ends only, so blanks inside a message
    // stay. A row of nothing but edge finds no first character and gives an empty text.
    std::string text = ScreenText(2, 18, 59);
    size_t first = text.find_first_not_of(" \xCD"), last = text.find_last_not_of(" \xCD");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

TEST_F(DurabilityTest, TheRecordIsSyncedBeforeTheEntryLineMovesOn) {
    MakeContest(LogOf(2));
    std::vector<int> entryAtSync;  // where the entry line stood at each sync of the log
    // The path test keeps out syncs of other files; "/TEST.LOG.tmp~" does not end in "/TEST.LOG".
    // Comparing the whole vector later checks the number of syncs as well as the contact number.
    fileFaults.onCall = [&](const NotedCall& call) {
        if (call.call == FileCall::fsync && PathEndsWith(call.path, "/TEST.LOG")) entryAtSync.push_back(qsoLog.currentQso);
    };
    PushKeys("OK1ABC\r\r\r5\r");
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
    EXPECT_EQ(entryAtSync, std::vector<int>{3}) << "one sync, with the entry line still on contact 3";
    EXPECT_EQ(qsoLog.currentQso, 4);
}

TEST_F(DurabilityTest, TheQuitRewriteGoesThroughASyncedTemporaryFileAndNeverWritesTheLogInPlace) {
    MakeContest(LogOf(2));
    PushKeys("OK1ABC\r\r\r5\r");
    // The notes are emptied after the contact is completed, so that opens of the log from the
    // start or the record write are not taken for the quit's.
    PushAction([] { fileFaults.calls.clear(); });
    PushKey(keyAltX);
    PushKeys("Y");
    EXPECT_EQ(Run({"TEST"}), 0);
    bool tempSynced = false, renamed = false;
    // Both flags depend on the order of the notes: a sync noted after the rename would come too
    // late for the check inside the loop.
    for (const NotedCall& call : fileFaults.calls) {
        if (call.call == FileCall::open && PathEndsWith(call.path, "/TEST.LOG"))
            ADD_FAILURE() << "the log itself was opened at quit, flags " << call.flags;
        if (call.call == FileCall::fsync && PathEndsWith(call.path, "/TEST.LOG.tmp~")) tempSynced = true;
        if (call.call == FileCall::rename && PathEndsWith(call.to, "/TEST.LOG")) {
            EXPECT_TRUE(tempSynced) << "renamed before the temporary file was synced";
            EXPECT_TRUE(PathEndsWith(call.path, "/TEST.LOG.tmp~"));
            renamed = true;
        }
    }
    EXPECT_TRUE(renamed);
    // A record takes 61 bytes, so two old contacts and the new one make 183.
    EXPECT_EQ(ReadBytes("TEST.LOG").size(), 3u * 61);
}

TEST_F(DurabilityTest, ARecordTheDiskRefusesStaysUnderABarUntilALaterCompletionWritesIt) {
    MakeContest(LogOf(2));
    std::string barAfterFailure, rowOfContact, barAfterRetry;
    size_t bytesAfterFailure = 0;
    int entryAfterFailure = 0;
    // Nothing lifts this fault before the second contact, whose writes are expected to pass, so it
    // must be spent on the first.
    PushAction([] { FailFileCall({FileCall::pwrite}, 0, ENOSPC, true); });
    PushKeys("OK1ABC\r\r\r5\r");
    PushAction([&] {
        barAfterFailure = EdgeBar();
        rowOfContact = Trimmed(LogRow(3));
        bytesAfterFailure = ReadBytes("TEST.LOG").size();
        entryAfterFailure = qsoLog.currentQso;
    });
    PushKeys("OK2ABC\r\r\r6\r");
    std::string edgeAfterRetry;
    // The raw row is kept beside EdgeBar, which gives an empty text for blanks too and could not
    // show that the line and its corners came back.
    PushAction([&] {
        barAfterRetry = EdgeBar();
        edgeAfterRetry = ScreenText(1, 18, 61);
    });
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus) << "a refused write does not end the run";
    EXPECT_EQ(barAfterFailure, "LOG NOT WRITTEN: No space left on device - 1 QSO unsaved");
    EXPECT_EQ(rowOfContact.substr(0, 19), "    003 1200 OK1ABC") << "the contact stays on the screen";
    EXPECT_EQ(entryAfterFailure, 4) << "and in the log: the entry line moved on";
    // Only an upper bound: part of the third record may have reached the file.
    EXPECT_LT(bytesAfterFailure, 3u * 61);
    EXPECT_EQ(barAfterRetry, "") << "the next completion wrote both; the bar went";
    EXPECT_EQ(edgeAfterRetry, "\xC8" + std::string(59, '\xCD') + "\xBC");
    std::string log = ReadBytes("TEST.LOG");
    ASSERT_EQ(log.size(), 4u * 61);
    // Contact 3 must fill bytes 122 to 182 and contact 4 bytes 183 to 243, so the late record is
    // in its own place and not behind the newer one.
    EXPECT_EQ(log.substr(2 * 61, 61), RecordBytes(RecordAt(3)));
    EXPECT_EQ(log.substr(3 * 61, 61), RecordBytes(RecordAt(4)));
}

TEST_F(DurabilityTest, TheQuitRewriteWritesWhatTheRecordWritesCouldNot) {
    MakeContest(LogOf(2));
    PushAction([] { FailFileCall({FileCall::fsync}, 0, EIO); });
    PushKeys("OK1ABC\r\r\r5\r");
    // The fault is lifted before the quit, so the rewrite has a working disk.
    PushAction([] { FailFileCall({}, -1); });
    PushKey(keyAltX);
    PushKeys("Y");
    EXPECT_EQ(Run({"TEST"}), 0);
    std::string log = ReadBytes("TEST.LOG");
    ASSERT_EQ(log.size(), 3u * 61);
    QsoRecord third;
    // The size asserted above guarantees bytes at offset 122; copying them avoids reading a record
    // at an address that may not suit its alignment.
    std::memcpy(&third, log.data() + 2 * 61, sizeof third);
    EXPECT_EQ(third.call, "OK1ABC");
}

TEST_F(DurabilityTest, AQuitTheDiskRefusesLeavesTheRunGoingAndASecondQuitEndsIt) {
    MakeContest(LogOf(2));
    PushAction([] { FailFileCall({FileCall::pwrite}, 0, ENOSPC); });
    PushKeys("OK1ABC\r\r\r5\r");
    PushAction([] { FailFileCall({FileCall::write}, 1, ENOSPC); });  // the log's temporary file
    PushKey(keyAltX);
    PushKeys("Y");
    std::string bar;
    // This action runs only if the refused quit left the program going; otherwise the bar text
    // stays empty and the comparison fails.
    PushAction([&] {
        bar = EdgeBar();
        FailFileCall({}, -1);  // room made on the disk
    });
    PushKey(keyAltX);
    PushKeys("Y");
    EXPECT_EQ(Run({"TEST"}), 0);
    EXPECT_EQ(bar, "QUIT REFUSED - TEST.LOG: No space left on device");
    EXPECT_EQ(ReadBytes("TEST.LOG").size(), 3u * 61);
    EXPECT_EQ(ReadBytes("TEST.LOG").substr(0, 2 * 61), LogOf(2));
}

TEST_F(DurabilityTest, ContestFilesThatAreLinksOrNoRegularFilesAreRefusedAtStart) {
    struct Case {
        const char* name;
        bool directory;  // else a link to another file
    };
    for (Case c : {Case{"TEST.LOG", false}, Case{"TEST.PAR", false}, Case{"TEST.NOT", false},
                   Case{"test.log", false}, Case{"TEST.LOG", true}}) {
        SCOPED_TRACE(std::string(c.name) + (c.directory ? " directory" : " link"));
        SetUp();
        MakeContest(LogOf(2));
        WriteBytes("OTHER.DAT", LogOf(20));
        // The log goes in every case, and only the setup and notebook cases get it back. For
        // "test.log" the link is then the only log present.
        ASSERT_EQ(std::remove(PathOf("TEST.LOG").c_str()), 0);
        if (std::string(c.name) != "TEST.LOG" && std::string(c.name) != "test.log") WriteBytes("TEST.LOG", LogOf(2));
        // The result is ignored because the file may already be gone.
        std::remove(PathOf(c.name).c_str());
        if (c.directory) {
            ASSERT_EQ(mkdir(PathOf(c.name).c_str(), 0755), 0);
        } else {
            // The link leads to a well-formed log of 20 contacts, so its contents give no reason
            // for a refusal.
            ASSERT_EQ(symlink("OTHER.DAT", PathOf(c.name).c_str()), 0);
        }
        PushKeys("OK1ABC\r\r\r5\r");
        EXPECT_EQ(Run({"TEST"}), 1);
        // The report is searched for the upper-case name, so "test.log" is looked for as
        // "TEST.LOG".
        std::string named = c.name;
        for (char& ch : named) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_NE(LastEndReport().find(named), std::string::npos) << LastEndReport();
        EXPECT_NE(LastEndReport().find(c.directory ? "not a regular file" : "symbolic link"), std::string::npos)
            << LastEndReport();
        EXPECT_EQ(ReadBytes("OTHER.DAT"), LogOf(20)) << "nothing written through the link";
        TearDown();
    }
}

TEST_F(DurabilityTest, AReadOnlyLogOrSetupIsRefusedAtStartAndAReadOnlyNotebookIsRead) {
    for (const char* name : {"TEST.LOG", "TEST.PAR", "TEST.NOT"}) {
        SCOPED_TRACE(name);
        SetUp();
        MakeContest(LogOf(2));
        WriteBytes("TEST.NOT", "");
        ASSERT_EQ(chmod(PathOf(name).c_str(), 0444), 0);
        bool notebook = std::string(name) == "TEST.NOT";
        // A read-only notebook lets the run reach the end of its empty script; the other two end
        // it with status 1.
        EXPECT_EQ(Run({"TEST"}), notebook ? scriptEndedStatus : 1);
        if (!notebook) {
            EXPECT_NE(LastEndReport().find(std::string(name) + ": it is read-only"), std::string::npos)
                << LastEndReport();
        }
        EXPECT_EQ(ReadBytes("TEST.LOG"), LogOf(2));
        TearDown();
    }
}

TEST_F(DurabilityTest, AFullOrReadOnlyDirectoryIsFoundBeforeTheFirstContact) {
    for (int error : {ENOSPC, EROFS}) {
        SCOPED_TRACE(error);
        SetUp();
        MakeContest(LogOf(2));
        // The probe's write on a full disk, its open on a read-only one.
        FailFileCall({error == ENOSPC ? FileCall::write : FileCall::open}, 0, error);
        PushKeys("OK1ABC\r\r\r5\r");
        EXPECT_EQ(Run({"TEST"}), 1);
        EXPECT_NE(LastEndReport().find(std::strerror(error)), std::string::npos) << LastEndReport();
        EXPECT_NE(LastEndReport().find("no contact could be kept"), std::string::npos) << LastEndReport();
        EXPECT_EQ(qsoLog.nextQso, 1) << "nothing was loaded or typed";
        EXPECT_EQ(ReadBytes("TEST.LOG"), LogOf(2));
        TearDown();
    }
}

TEST_F(DurabilityTest, AQuitRewriteKeepsTheLogsModeAndLeftoversOfAKilledOneGoAtStart) {
    MakeContest(LogOf(2));
    ASSERT_EQ(chmod(PathOf("TEST.LOG").c_str(), 0640), 0);
    // Forty bytes are less than one record, as a rewrite cut off midway would leave.
    WriteBytes("TEST.LOG.tmp~", LogOf(1).substr(0, 40));
    WriteBytes("TEST.PAR.tmp~", "OK1");
    std::vector<std::string> atEntry;
    // The listing is taken before the quit, whose own rewrite uses the same temporary name and
    // could hide a leftover.
    PushAction([&] { atEntry = ListFiles("*.tmp~"); });
    PushKey(keyAltX);
    PushKeys("Y");
    EXPECT_EQ(Run({"TEST"}), 0);
    EXPECT_EQ(atEntry, std::vector<std::string>{});
    struct stat info {};
    ASSERT_EQ(stat(PathOf("TEST.LOG").c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions to compare.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadBytes("TEST.LOG"), LogOf(2));
}

}  // namespace
