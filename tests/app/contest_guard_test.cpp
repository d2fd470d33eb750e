// What keeps a contest's files whole when the world around the program misbehaves: a
// second program on the same contest, a log that grows behind the program's back, a side
// file that fails, a disk that refuses everything at the way out, a directory deleted and
// made again, other programs' temporary files, the clock at midnight, a damaged prefix
// table.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/logging_fixture.h"
#include "log/log_file.h"
#include "platform/clock.h"
#include "platform/file_faults.h"
#include "platform/tick.h"

namespace {

// Fixture for runs in which something outside the program goes wrong. The tests script keys with
// PushKeys and slip actions between them with PushAction, so a fault strikes at a chosen point of
// the run. They then judge the files, the bar, the end report and the status of Run: 0 after Alt-X
// and Y, scriptEndedStatus when the script simply runs out, 1 for a refused start or an end on
// request.
class ContestGuardTest : public LoggingTest {
protected:
    void SetUp() override {
        LoggingTest::SetUp();
        home = MakeScratchDirectory("home");
        const char* old = std::getenv("HOME");
        oldHome = old ? old : "";
        // The rescue file can fall back to the home directory, so HOME points at a scratch one.
        // The tests can then look for TEST.RESCUE there, and the user's own home gets no test
        // files.
        setenv("HOME", home.c_str(), 1);
        WatchFileCalls();
    }
    void TearDown() override {
        StopWatchingFileCalls();
        setenv("HOME", oldHome.c_str(), 1);
        LoggingTest::TearDown();
    }
    std::string home, oldHome;
};

// The bar on the log window's bottom edge, without the edge around it.
std::string EdgeBar() {
    std::string text = ScreenText(2, 18, 59);
    // Only the ends are trimmed, of blanks and of the double line that draws the edge, so spaces
    // inside the message stay. A row holding nothing but the edge gives an empty string.
    size_t first = text.find_first_not_of(" \xCD"), last = text.find_last_not_of(" \xCD");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// Takes a full path, for files in the home directory or in a directory moved aside. A file that
// cannot be opened reads as empty, so the tests can use size 0 to mean that nothing was written.
std::string ReadPath(const std::string& path) {
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
        std::fclose(file);
    }
    return bytes;
}

// Writes a file as another program would, past this program's file calls.
void WritePath(const std::string& path, const std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    // A failed ASSERT returns from this helper only. The test is marked as failed, but its caller
    // goes on.
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// A program holding the contest: a child process that takes the lock and waits.
struct LockHolder {
    // -1 means there is no child. End must not pass it on, because kill with pid -1 signals every
    // process it may reach.
    pid_t pid = -1;
    explicit LockHolder(const std::string& lockName) {
        // The child reports through this pipe once it has tried for the lock. The constructor
        // blocks on the read until then, so a test that goes on after it never races with the lock
        // being taken.
        int ready[2];
        if (pipe(ready) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(ready[0]);
            char held = LockContestFile(lockName) == 0 ? 'y' : 'n';
            // _exit rather than exit: the child is a copy of the test process and must not run its
            // exit handlers or flush its buffered output a second time.
            if (write(ready[1], &held, 1) != 1) _exit(1);
            // The child keeps the lock by staying alive, and must never return from here into a
            // second copy of the test.
            for (;;) pause();
        }
        // With the parent's copy of the write end closed, a child that dies early makes the read
        // return 0, which is reported as a failure. Left open, it would block the read forever.
        close(ready[1]);
        char held = 0;
        if (read(ready[0], &held, 1) != 1 || held != 'y') ADD_FAILURE() << "the holder did not get the lock";
        close(ready[0]);
    }
    void End() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        // kill only sends the signal. Waiting for the child makes sure it is gone, and its lock
        // with it, before the contest is started again.
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    // Ends the child also when a failed ASSERT leaves the test early. After an explicit End the
    // pid is -1 and this does nothing.
    ~LockHolder() { End(); }
};

TEST_F(ContestGuardTest, ASecondProgramOnAHeldContestIsRefusedBeforeItWritesAndTheKernelFreesTheLock) {
    MakeContest(LogOf(2));
    WriteBytes("TEST.LOG.tmp~", "the holder's rewrite in flight");
    const std::string setup = ReadBytes("TEST.PAR");
    LockHolder holder("TEST.LCK");
    PushKeys("OK1ABC\r\r\r5\r");
    EXPECT_EQ(Run({"TEST"}), 1);
    EXPECT_NE(LastEndReport().find("in use by another program (pid " + std::to_string(holder.pid) + ")"),
              std::string::npos)
        << LastEndReport();
    EXPECT_EQ(ReadBytes("TEST.LOG"), LogOf(2));
    EXPECT_EQ(ReadBytes("TEST.PAR"), setup);
    EXPECT_EQ(ReadBytes("TEST.LOG.tmp~"), "the holder's rewrite in flight") << "not cleared under the holder";
    // The contact pushed above must still be waiting, since a refused start takes no input. It is
    // cleared next, or the second run would log it as well as its own.
    EXPECT_GT(PendingScriptItems(), 0u) << "no key was read";
    ClearKeyScript();
    holder.End();  // killed: the kernel lets go of its lock
    PushKeys("OK1ABC\r\r\r5\r");
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus) << LastEndReport();
    // A record is 61 bytes: the two the contest began with and the one contact of the second run.
    EXPECT_EQ(ReadBytes("TEST.LOG").size(), 3u * 61);
}

TEST_F(ContestGuardTest, ALogThatGrewBehindTheProgramIsNeverWrittenOverAndItsContactsAreRescued) {
    MakeContest(LogOf(2));
    const std::string foreign = RecordBytes(MakeRecord(3, "W1AW")) + RecordBytes(MakeRecord(4, "W2AW"));
    std::string bar;
    PushKeys("OK1ABC\r\r\r5\r");
    // Runs once the first contact is complete, so the log already holds three records of this run
    // when the two foreign ones are appended behind them.
    PushAction([&] {
        FILE* file = std::fopen(PathOf("TEST.LOG").c_str(), "ab");
        std::fwrite(foreign.data(), 1, foreign.size(), file);
        std::fclose(file);
    });
    PushKeys("OK2ABC\r\r\r6\r");
    PushAction([&] { bar = EdgeBar(); });
    PushKey(keyAltX);
    PushKeys("Y");
    EXPECT_EQ(Run({"TEST"}), 0) << LastEndReport();
    EXPECT_EQ(bar, "LOG NOT WRITTEN: log grew behind VARNO - 1 QSO unsaved");
    std::string log = ReadBytes("TEST.LOG");
    // Two records from the start, OK1ABC and the two foreign ones make five. OK2ABC came after the
    // growth, so it is missing here and is the single record of the rescue file.
    ASSERT_EQ(log.size(), 5u * 61);
    EXPECT_EQ(log.substr(3 * 61), foreign) << "the other program's records stand";
    std::string rescue = ReadBytes("TEST.RESCUE");
    ASSERT_EQ(rescue.size(), 61u);
    QsoRecord rescued{};
    std::memcpy(&rescued, rescue.data(), sizeof rescued);
    EXPECT_EQ(rescued.call, "OK2ABC");
    EXPECT_NE(LastScreenLine().find("TEST.RESCUE"), std::string::npos) << LastScreenLine();
}

TEST_F(ContestGuardTest, AFailingFrequencyFileIsSaidApartAndHoldsNeitherTheLogNorTheQuit) {
    struct Case {
        const char* how;
        bool readOnly;  // else an I/O error at its writes
    };
    for (Case c : {Case{"read-only", true}, Case{"I/O error", false}}) {
        SCOPED_TRACE(c.how);
        SetUp();
        MakeContest(LogOf(2));
        WriteBytes("TEST.FRQ", "");
        std::string barAfterFirst, barAfterSecond;
        // A value the program would not give, so the 0 expected below also proves that the action
        // ran.
        size_t unsavedAfterFirst = 99;
        // The fault is set from inside the run because a frequency file that is read-only
        // beforehand already stops the start, as the next test shows.
        PushAction([&] {
            if (c.readOnly)
                chmod(PathOf("TEST.FRQ").c_str(), 0444);
            else
                FailFileCallsWhere({FileCall::pwrite, FileCall::write}, [](const NotedCall& call) {
                    // Both the file and its temporary are refused, so the write fails whether it
                    // is done in place or by way of a replacement.
                    return PathEndsWith(call.path, "/TEST.FRQ") || PathEndsWith(call.path, "/TEST.FRQ.tmp~");
                });
        });
        PushKeys("OK1ABC\r\r\r5\r");
        PushAction([&] {
            barAfterFirst = EdgeBar();
            unsavedAfterFirst = unwrittenRecords.size();
        });
        PushKeys("OK2ABC\r\r\r6\r");
        PushAction([&] { barAfterSecond = EdgeBar(); });
        PushKey(keyAltX);
        PushKeys("Y");
        EXPECT_EQ(Run({"TEST"}), 0) << "the quit is not held: " << LastEndReport();
        // The first 34 characters reach just past the file name. The reason after them differs
        // between the two cases and is not compared.
        EXPECT_EQ(barAfterFirst.substr(0, 34), "FREQUENCIES NOT WRITTEN: TEST.FRQ:");
        EXPECT_EQ(barAfterSecond, barAfterFirst);
        EXPECT_EQ(unsavedAfterFirst, 0u) << "the record is on the disk";
        EXPECT_EQ(ReadBytes("TEST.LOG").size(), 4u * 61);
        EXPECT_EQ(LastScreenLine().substr(0, 34), "Frequencies not written: TEST.FRQ:");
        TearDown();
    }
}

// The side files written back are checked at start as the log is: a read-only one would
// fail at every contact.
TEST_F(ContestGuardTest, AReadOnlyFrequencyOrRulesFileIsFoundAtStart) {
    for (const char* name : {"TEST.FRQ", "TEST.RUL"}) {
        SCOPED_TRACE(name);
        SetUp();
        MakeContest(LogOf(2));
        WriteBytes(name, std::string(name) == "TEST.RUL" ? "CLASSIC\r\n" : "");
        ASSERT_EQ(chmod(PathOf(name).c_str(), 0444), 0);
        PushKeys("OK1ABC\r\r\r5\r");
        EXPECT_EQ(Run({"TEST"}), 1);
        EXPECT_NE(LastEndReport().find(std::string(name) + ": it is read-only"), std::string::npos) << LastEndReport();
        // The refusal comes before any logging: the contact in the script has left no record.
        EXPECT_EQ(ReadBytes("TEST.LOG"), LogOf(2));
        TearDown();
    }
}

TEST_F(ContestGuardTest, AtTheEndOnRequestWithADiskThatRefusesTheUnsavedContactIsRescued) {
    struct Case {
        const char* refused;  // what the disk refuses
        bool rescuedBeside;   // else in the home directory; both refuse: lost, and said so
        bool rescuedAtHome;
    };
    // The three cases follow the rescue down its path: beside the log if only the log is refused,
    // in the home directory if the whole contest directory is, and nowhere if every path is. The
    // run ends with status 1 in each of them, even when the contact was rescued.
    for (Case c : {Case{"the log", true, false}, Case{"the contest directory", false, true},
                   Case{"everything", false, false}}) {
        SCOPED_TRACE(c.refused);
        SetUp();
        MakeContest(LogOf(2));
        const std::string contestDirectory = directory, homeDirectory = home;
        const std::string what = c.refused;
        // Captured by copy because the inner predicate is still called after this action has
        // returned. The fault is in place before the contact is keyed, so its record never reaches
        // the log.
        PushAction([=] {
            FailFileCallsWhere({FileCall::open, FileCall::pwrite, FileCall::write}, [=](const NotedCall& call) {
                if (what == "everything") return true;
                // rfind from position 0 tests for a leading match. The added slash keeps a
                // neighbour whose name merely begins the same, such as a directory with a suffix,
                // from being refused too.
                if (what == "the contest directory") return call.path.rfind(contestDirectory + "/", 0) == 0;
                // Matches anywhere in the path, so TEST.LOG.tmp~ is refused along with the log,
                // while TEST.RESCUE in the same directory can still be written.
                return call.path.find("/TEST.LOG") != std::string::npos;
            }, ENOSPC);
        });
        PushKeys("OK1ABC\r\r\r5\r");
        PushAction([] { throw EndRequested{}; });  // SIGHUP: the terminal was closed
        EXPECT_EQ(Run({"TEST"}), 1);
        EXPECT_EQ(ReadBytes("TEST.LOG"), LogOf(2)) << "the log stands as it was";
        std::string beside = ReadBytes("TEST.RESCUE"), atHome = ReadPath(home + "/TEST.RESCUE");
        EXPECT_EQ(beside.size(), c.rescuedBeside ? 61u : 0u);
        EXPECT_EQ(atHome.size(), c.rescuedAtHome ? 61u : 0u);
        // If neither place has a file this refers to the empty atHome, which leads to the NOT
        // SAVED branch.
        const std::string& rescue = c.rescuedBeside ? beside : atHome;
        if (!rescue.empty()) {
            // The call sits at byte 21 of a record as a length byte and its characters: 6, then
            // OK1ABC.
            EXPECT_EQ(rescue.substr(21, 7), "\x06OK1ABC");
            std::string path = (c.rescuedBeside ? directory : home) + "/TEST.RESCUE";
            EXPECT_NE(LastEndReport().find("1 QSO saved in " + path), std::string::npos) << LastEndReport();
        } else {
            EXPECT_NE(LastEndReport().find("1 QSO NOT SAVED"), std::string::npos) << LastEndReport();
        }
        TearDown();
    }
}

TEST_F(ContestGuardTest, ADirectoryDeletedAndMadeAgainIsNoticedAndTheQuitWritesTheWholeContestThere) {
    WriteBytes("TEST.PAR", SetupText("OK1XYZ", "APA"));
    WriteBytes("TEST.RUL", "2024\r\n");
    WriteBytes("TEST.LOG", "");
    std::string bar, barAtOnce;
    PushKeys("OK2ABC\r\r\rBPZ\r");
    // Files already open follow the renamed directory, so writes to them would still succeed, but
    // under the .old name. The path itself now leads to an empty directory.
    PushAction([&] {
        ASSERT_EQ(rename(directory.c_str(), (directory + ".old").c_str()), 0);
        ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
    });
    // The call DL1ABC is keyed in two parts so the bar can be read after one letter: the move must
    // be noticed while typing, not only when a contact is written.
    PushKeys("D");
    PushAction([&] { barAtOnce = EdgeBar(); });
    PushKeys("L1ABC\r\r\r5\r");
    PushAction([&] { bar = EdgeBar(); });
    std::string exportBar;
    PushKeys("ADIF\r");  // an export would land in the old directory: refused and said
    PushAction([&] { exportBar = ScreenText(15, 19, 35); });
    PushKey(keyAltX);
    PushKeys("Y");
    EXPECT_EQ(Run({"TEST"}), 0) << LastEndReport();
    EXPECT_EQ(barAtOnce, "DIRECTORY MOVED - Alt-X writes the whole log at its path") << "said before the next contact";
    EXPECT_EQ(bar, "LOG NOT WRITTEN: directory moved: Alt-X - 1 QSO unsaved");
    EXPECT_NE(exportBar.find("TEST.ADI: DIRECTORY MOVED"), std::string::npos) << exportBar;
    EXPECT_FALSE(FileExists("TEST.ADI"));
    EXPECT_EQ(ReadPath(directory + ".old/TEST.ADI"), "") << "nothing written where nobody looks";
    std::string log = ReadBytes("TEST.LOG");
    // OK2ABC was written to the old directory and DL1ABC was still unsaved. Both must be here, so
    // the quit writes the whole log and not just the unsaved part.
    ASSERT_EQ(log.size(), 2u * 61) << "the whole log at the path";
    EXPECT_EQ(log.substr(21, 7), "\x06OK2ABC");
    // The literal is split because D is a hex digit and would otherwise be read as part of the
    // \x06 escape. The O of OK2ABC needs no such split.
    EXPECT_EQ(log.substr(61 + 21, 7), "\x06" "DL1ABC");
    EXPECT_EQ(FileLines("TEST.PAR").front(), "OK1XYZ");
    EXPECT_EQ(ReadBytes("TEST.RUL"), "2024\r\n") << "scored by the 2024 rules, so said";
    EXPECT_EQ(ReadPath(directory + ".old/TEST.LOG").size(), 61u) << "the old directory got no write after the move";
}

// The directory made again is another program's contest by now: its files stand, and the
// whole log of this run (its earlier records were in the old directory) goes to the rescue
// file there.
TEST_F(ContestGuardTest, ADirectoryMadeAgainAndHeldByAnotherProgramIsNeverWrittenOver) {
    MakeContest(LogOf(2));
    const std::string theirLog = LogOf(1), theirSetup = SetupText("OK9ZZZ", "APA");
    // Declared outside the action so that the child made there holds the lock through the quit and
    // until the test ends.
    std::unique_ptr<LockHolder> other;
    PushKeys("OK2ABC\r\r\r5\r");
    PushAction([&] {
        ASSERT_EQ(rename(directory.c_str(), (directory + ".old").c_str()), 0);
        ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
        WritePath(directory + "/TEST.LOG", theirLog);  // the other program's files
        WritePath(directory + "/TEST.PAR", theirSetup);
        other = std::make_unique<LockHolder>("TEST.LCK");
    });
    PushKeys("DL1ABC\r\r\r5\r");
    PushKey(keyAltX);
    PushKeys("Y");
    EXPECT_EQ(Run({"TEST"}), 0) << LastEndReport();
    EXPECT_EQ(ReadBytes("TEST.LOG"), theirLog);
    EXPECT_EQ(ReadBytes("TEST.PAR"), theirSetup);
    std::string rescue = ReadBytes("TEST.RESCUE");
    // The two starting records and both contacts. The new ones begin at 2 * 61 and 3 * 61, with
    // the call 21 bytes further on.
    ASSERT_EQ(rescue.size(), 4u * 61) << "the whole log of the run";
    EXPECT_EQ(rescue.substr(2 * 61 + 21, 7), "\x06OK2ABC");
    EXPECT_EQ(rescue.substr(3 * 61 + 21, 7), "\x06" "DL1ABC");
    EXPECT_NE(LastScreenLine().find(directory + "/TEST.RESCUE"), std::string::npos) << LastScreenLine();
}

// The directory taken away from its path, nothing there in its place, and the terminal
// closed: the log's records were all in the old directory, which may be gone with them,
// so the whole log of the run is rescued, once.
TEST_F(ContestGuardTest, ADirectoryGoneFromItsPathHasTheWholeLogRescuedAtTheEnd) {
    MakeContest(LogOf(2));
    const std::string away = directory + ".gone";
    PushKeys("OK2ABC\r\r\r5\r");
    PushAction([&] { ASSERT_EQ(rename(directory.c_str(), away.c_str()), 0); });
    PushAction([] { throw EndRequested{}; });  // SIGHUP
    const int status = Run({"TEST"});
    // The directory goes back to its path before the other checks, so that none of them can leave
    // the test with it still moved away.
    ASSERT_EQ(rename(away.c_str(), directory.c_str()), 0);
    EXPECT_EQ(status, 1);
    std::string rescue = ReadPath(home + "/TEST.RESCUE");
    ASSERT_EQ(rescue.size(), 3u * 61) << "every record of the run, once";
    EXPECT_EQ(rescue.substr(0, 61), LogOf(1));
    EXPECT_EQ(rescue.substr(2 * 61 + 21, 7), "\x06OK2ABC");
    EXPECT_NE(LastEndReport().find("3 QSO saved in " + home + "/TEST.RESCUE"), std::string::npos) << LastEndReport();
    EXPECT_EQ(LastEndReport().find("would not take"), std::string::npos) << "said once: " << LastEndReport();
}

TEST_F(ContestGuardTest, StartRemovesOnlyTheContestsOwnTemporaryFiles) {
    MakeContest(LogOf(2));
    for (const char* name : {"TEST.LOG.tmp~", "test.par.tmp~", "TEST.RUL.tmp~", "OTHER.LOG.tmp~", "notes.tmp~",
                             "DEFAULT.SET.tmp~"})
        WriteBytes(name, "half");
    std::vector<std::string> atEntry;
    // The listing is taken at the first script step, after the start has cleared up and before
    // anything later in the run can add or remove files.
    PushAction([&] { atEntry = ListFiles("*.tmp~"); });
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
    std::sort(atEntry.begin(), atEntry.end());
    // Sorted by byte value, capitals come before small letters. The lower-case test.par.tmp~ is
    // gone too, so the contest's name is matched without regard to case.
    EXPECT_EQ(atEntry, (std::vector<std::string>{"DEFAULT.SET.tmp~", "OTHER.LOG.tmp~", "notes.tmp~"}));
}

// A contact completed at the last moments of the year is stamped with one reading: the
// old day's date with the old day's time, or the new day's with the new one's.
TEST_F(ContestGuardTest, AContactAtMidnightGetsTheDateAndTimeOfOneMoment) {
    MakeContest("");
    // Each clock read moves the time on by 1000 microseconds, and the starts from 500 to 8500
    // before midnight put the change of year at nine successive places among the reads. Were date
    // and time read separately, one of these starts could fall between them and give 311226 0000.
    for (int beforeMidnightMicros = 500; beforeMidnightMicros <= 8500; beforeMidnightMicros += 1000) {
        SCOPED_TRACE(beforeMidnightMicros);
        PushKeys("OK1ABC\r\r\r5");
        PushAction([=] {
            UseFakeClock(EpochMicros(2027, 1, 1, 0, 0, 0) - beforeMidnightMicros);
            AdvanceFakeClockAtEachRead(1000);
        });
        PushKeys("\r");
        PushAction([] { AdvanceFakeClockAtEachRead(0); });
        EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
        // The runs share one log, which grows by a contact each time, so the newest record is the
        // one before nextQso.
        const QsoRecord& record = RecordAt(qsoLog.nextQso - 1);
        std::string stamp = record.date.Text() + " " + record.time.Text();
        EXPECT_TRUE(stamp == "311226 2359" || stamp == "010127 0000") << stamp;
    }
}

TEST_F(ContestGuardTest, AnExportOfADamagedRecordCountsItOnTheBar) {
    QsoRecord damaged = MakeRecord(2, "OK1\r\nQSO");
    MakeContest(LogOf(1) + RecordBytes(damaged) + RecordBytes(MakeRecord(3, "DL3X")));
    std::string bar;
    PushKeys("ADIF\r");
    PushAction([&] { bar = EdgeBar(); });
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
    // The count is of contacts, not bytes: the damaged call holds both CR and LF yet counts once.
    // Each byte becomes its own question mark, so the text keeps its length.
    EXPECT_EQ(bar, "EXPORT: 1 QSO had control bytes, written as ?");
    EXPECT_EQ(ReadBytes("TEST.ADI").find("OK1\r\n"), std::string::npos);
    EXPECT_NE(ReadBytes("TEST.ADI").find("OK1??QSO"), std::string::npos);
}

// A tick thread ended by a failing clock is said on the bar; the logging goes on.
int NoTick(int) { return 0; }
// Stands in for clock_nanosleep, which returns its error number instead of setting errno.
int FailingSleep(clockid_t, int, const timespec*, timespec*) { return EINVAL; }

TEST_F(ContestGuardTest, AKeyerClockThatFailsIsSaidAndTheLoggingGoesOn) {
    MakeContest(LogOf(2));
    tickSleep = FailingSleep;
    AskForRealTime(false);
    StartTickThread(NoTick);
    // Waits for the thread to end by itself, for 1000 times 5 ms or about five seconds at most, so
    // a thread that keeps running fails the test instead of hanging it.
    for (int i = 0; i < 1000 && TickThreadRunning(); ++i) usleep(5000);
    ASSERT_EQ(TickFailure(), EINVAL);
    std::string bar;
    PushKeys("O");
    PushAction([&] { bar = ScreenText(15, 19, 35); });
    PushKeys("K1ABC\r\r\r5\r");
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
    StopTickThread();
    // The sleep function is a global that outlives this test. Left in place, the failing one would
    // stop the tick thread of later tests in the same process.
    tickSleep = clock_nanosleep;
    AskForRealTime(true);
    EXPECT_NE(bar.find("KEYER STOPPED: INVALID ARGUMENT"), std::string::npos) << bar;
    EXPECT_EQ(ReadBytes("TEST.LOG").size(), 3u * 61);
}

TEST_F(ContestGuardTest, AnEmptyOrCutPrefixTableIsRefusedNamingWhereItStops) {
    const std::string table(loggingPrefixFile);
    struct Case {
        std::string bytes;
        const char* said;  // nullptr: taken
    };
    // Adding 1 to the position found keeps just the first letter of the entry: the table ends in D
    // of "DF," or O of "OL,", a cut that could pass for a shorter prefix. The last case drops only
    // the final two bytes, the line end, and loses no entry.
    const Case cases[] = {
        {"", "holds no prefix"},
        {"##  only a header\r\n", "holds no prefix"},
        {table.substr(0, table.find("DF,") + 1), "stops inside line 2"},
        {table.substr(0, table.find("OL,") + 1), "stops inside line 3"},
        {table.substr(0, table.size() - 2), nullptr},  // the last line end lost, no prefix
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        SetUp();
        MakeContest(LogOf(2));
        WriteBytes("VARNOC.DAT", c.bytes);
        int status = Run({"TEST"});
        if (!c.said) {
            EXPECT_EQ(status, scriptEndedStatus);
        } else {
            // A refused table has a status of its own, and the reason is read from the screen, not
            // from the end report.
            EXPECT_EQ(status, prefixTableMissingStatus);
            EXPECT_NE(ScreenRow(1).find(std::string("File VARNOC.DAT ") + c.said), std::string::npos) << ScreenRow(1);
        }
        EXPECT_EQ(ReadBytes("TEST.LOG"), LogOf(2));
        TearDown();
    }
}

}  // namespace
