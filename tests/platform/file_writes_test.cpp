// The writes under every contest file, seen through a stand-in for the system calls: a
// record is written in place and synced before the call returns; a whole file goes to a
// temporary file that is synced before it is renamed over the old one; a failure at any
// write, sync, close or rename leaves the old file as it was; links are never written
// through, modes are kept, read-only files are not replaced; leftovers of a kill go.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/file_faults.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace {

// Every test works in a scratch directory with the noting calls in place. They live in globals, so
// TearDown has to put the system's own calls back before another test runs.
class FileWritesTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartHeadless(MakeScratchDirectory("files"));
        WatchFileCalls();
    }
    void TearDown() override { StopWatchingFileCalls(); }

    // The calls noted since the last look, the directory's own sync left out.
    std::vector<NotedCall> FileCalls() {
        std::vector<NotedCall> calls;
        // Matching on the path drops the directory's open and close along with its sync, so the
        // expected sequences list only calls on the file itself.
        for (const NotedCall& call : fileFaults.calls)
            if (call.path != FileDirectory()) calls.push_back(call);
        // Emptying the list lets a test call this once after its preparation, just to discard
        // those calls.
        fileFaults.calls.clear();
        return calls;
    }

    static std::string Mode(std::string_view name) {
        // lstat reports on a link itself, not on its target.
        struct stat info {};
        if (lstat(PathOf(name).c_str(), &info) != 0) return "none";
        char text[8];
        std::snprintf(text, sizeof text, "%04o", info.st_mode & 07777);
        return text;
    }
};

std::string Kinds(const std::vector<NotedCall>& calls) {
    // Indexed by the enum's value, so the names must stay in the order of FileCall.
    static const char* const names[] = {"open", "pwrite", "write", "fsync", "close", "rename", "unlink", "fchmod"};
    std::string text;
    for (const NotedCall& call : calls) text += std::string(text.empty() ? "" : " ") + names[static_cast<int>(call.call)];
    return text;
}

// Two records of 61 bytes: writing at offset 61 replaces the second one exactly, so the first must
// survive and the length stay 122.
TEST_F(FileWritesTest, ARecordIsWrittenInPlaceAndSyncedBeforeTheWriteReturns) {
    ReplaceFile("TEST.LOG", std::string(122, 'a'));
    FileCalls();
    WriteAt("TEST.LOG", 61, std::string(61, 'b').data(), 61);
    std::vector<NotedCall> calls = FileCalls();
    EXPECT_EQ(Kinds(calls), "open pwrite fsync close");
    for (const NotedCall& call : calls) EXPECT_TRUE(PathEndsWith(call.path, "/TEST.LOG")) << call.path;
    // One comparison checks both flags: O_TRUNC must be clear and O_NOFOLLOW set.
    EXPECT_EQ(calls[0].flags & (O_TRUNC | O_NOFOLLOW), O_NOFOLLOW) << "never truncated, never through a link";
    EXPECT_EQ(ReadWholeFile("TEST.LOG"), std::string(61, 'a') + std::string(61, 'b'));
}

TEST_F(FileWritesTest, AWholeFileGoesToASyncedTemporaryFileRenamedOverTheOld) {
    ReplaceFile("TEST.LOG", "old");
    FileCalls();
    ReplaceFile("TEST.LOG", "new contents");
    std::vector<NotedCall> calls = FileCalls();
    // The unlink clears a leftover so that the exclusive open can succeed. The sync must come
    // before the rename, or a crash could leave the real name on contents that never reached the
    // disk.
    EXPECT_EQ(Kinds(calls), "unlink open fchmod write fsync close rename");
    // The rename comes last and is left out here; its new name is checked below.
    for (size_t i = 0; i + 1 < calls.size(); ++i)
        EXPECT_TRUE(PathEndsWith(calls[i].path, "/TEST.LOG.tmp~")) << i << " " << calls[i].path;
    EXPECT_TRUE(PathEndsWith(calls.back().to, "/TEST.LOG"));
    EXPECT_NE(calls[1].flags & O_EXCL, 0) << "the temporary file is made afresh";
    EXPECT_EQ(ReadWholeFile("TEST.LOG"), "new contents");
    EXPECT_FALSE(FileExists("TEST.LOG.tmp~"));
}

TEST_F(FileWritesTest, AFailureAtAnyStepOfAReplaceLeavesTheOldFileAndNoTemporaryFile) {
    const std::string good = std::string(300, 'g');
    const std::vector<FileCall> steps = {FileCall::open, FileCall::fchmod, FileCall::write, FileCall::fsync,
                                         FileCall::close, FileCall::rename};
    for (FileCall step : steps) {
        // A short write puts 250 of the 500 bytes into the temporary file before failing. For the
        // other steps the flag has no effect.
        for (bool shortWrite : {false, true}) {
            SCOPED_TRACE(static_cast<int>(step) * 10 + shortWrite);
            // Clears the fault of the round before, so that the good contents can be written.
            WatchFileCalls();
            ReplaceFile("TEST.LOG", good);
            // The step to fail is the first call of its kind on the temporary file.
            FailFileCall({step}, 0, ENOSPC, shortWrite);
            // Only the chosen kind of call fails, so the unlink that clears away the temporary
            // file still goes through.
            EXPECT_THROW(ReplaceFile("TEST.LOG", std::string(500, 'n')), RunTimeError);
            EXPECT_EQ(ReadWholeFile("TEST.LOG"), good);
            EXPECT_FALSE(FileExists("TEST.LOG.tmp~"));
        }
    }
}

// A failing close counts as well, since a file system may report a lost write only there. The
// error carries the errno and the name as the caller gave it, not the full path.
TEST_F(FileWritesTest, AFailedRecordWriteOrSyncIsReported) {
    for (FileCall step : {FileCall::open, FileCall::pwrite, FileCall::fsync, FileCall::close}) {
        SCOPED_TRACE(static_cast<int>(step));
        WatchFileCalls();
        FailFileCall({step}, 0, ENOSPC);
        try {
            WriteAt("TEST.LOG", 0, "record", 6);
            ADD_FAILURE() << "no failure reported";
        } catch (const RunTimeError& error) {
            EXPECT_EQ(error.error, ENOSPC);
            EXPECT_EQ(error.file, "TEST.LOG");
        }
    }
}

// A usual umask of 022 would strip the group's write bit from 0664 when the temporary file is
// created, so the old mode has to be set on it explicitly.
TEST_F(FileWritesTest, AReplacedFileKeepsItsMode) {
    for (mode_t mode : {0600, 0640, 0664}) {
        ReplaceFile("TEST.PAR", "one");
        ASSERT_EQ(chmod(PathOf("TEST.PAR").c_str(), mode), 0);
        ReplaceFile("TEST.PAR", "two");
        char expected[8];
        std::snprintf(expected, sizeof expected, "%04o", mode);
        EXPECT_EQ(Mode("TEST.PAR"), expected);
    }
}

// A rename needs write permission on the directory only, so the system would let a read-only file
// be replaced; the refusal has to come from the file layer's own check.
TEST_F(FileWritesTest, AReadOnlyFileIsNeitherWrittenNorReplaced) {
    ReplaceFile("TEST.LOG", "kept");
    ASSERT_EQ(chmod(PathOf("TEST.LOG").c_str(), 0444), 0);
    EXPECT_THROW(ReplaceFile("TEST.LOG", "replaced"), RunTimeError);
    EXPECT_THROW(WriteAt("TEST.LOG", 0, "x", 1), RunTimeError) << "even for root, who could";
    EXPECT_EQ(ReadWholeFile("TEST.LOG"), "kept");
    EXPECT_EQ(Mode("TEST.LOG"), "0444");
    EXPECT_FALSE(FileExists("TEST.LOG.tmp~"));
}

TEST_F(FileWritesTest, ALinkIsNeverWrittenThroughNorReplaced) {
    ReplaceFile("OTHER.DAT", "other file");
    ASSERT_EQ(symlink("OTHER.DAT", PathOf("TEST.LOG").c_str()), 0);
    EXPECT_EQ(ObstacleToWriting("TEST.LOG"), WriteObstacle::link);
    EXPECT_EQ(ObstacleToWriting("test.log"), WriteObstacle::link) << "found without regard to case";
    // Offset 10 is the length of "other file", so a write that followed the link would append to
    // OTHER.DAT.
    EXPECT_THROW(WriteAt("TEST.LOG", 10, "record", 6), RunTimeError);
    // A rename would not touch the target but would put a plain file in the link's place, so this
    // is refused too and the link must still be there afterwards.
    EXPECT_THROW(ReplaceFile("TEST.LOG", "replaced"), RunTimeError);
    EXPECT_EQ(ReadWholeFile("OTHER.DAT"), "other file");
    EXPECT_EQ(ObstacleToWriting("TEST.LOG"), WriteObstacle::link);
    // A link planted where the temporary file goes is not followed either.
    ASSERT_EQ(symlink("OTHER.DAT", PathOf("TEST.PAR.tmp~").c_str()), 0);
    // Unlinking removes the planted link, not its target, and the exclusive open then makes a new
    // file.
    ReplaceFile("TEST.PAR", "setup");
    EXPECT_EQ(ReadWholeFile("OTHER.DAT"), "other file");
    EXPECT_EQ(ReadWholeFile("TEST.PAR"), "setup");
}

TEST_F(FileWritesTest, WhatKeepsAFileFromBeingWrittenIsSeenWithoutFollowingLinks) {
    ReplaceFile("PLAIN.LOG", "");
    ReplaceFile("LOCKED.LOG", "");
    ASSERT_EQ(chmod(PathOf("LOCKED.LOG").c_str(), 0444), 0);
    ASSERT_EQ(mkdir(PathOf("DIR.LOG").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(PathOf("PIPE.LOG").c_str(), 0644), 0);
    EXPECT_EQ(ObstacleToWriting("PLAIN.LOG"), WriteObstacle::none);
    EXPECT_EQ(ObstacleToWriting("LOCKED.LOG"), WriteObstacle::readOnly);
    EXPECT_EQ(ObstacleToWriting("DIR.LOG"), WriteObstacle::notRegular);
    EXPECT_EQ(ObstacleToWriting("PIPE.LOG"), WriteObstacle::notRegular);
    // A missing name is no obstacle: the file can still be created.
    EXPECT_EQ(ObstacleToWriting("NONE.LOG"), WriteObstacle::none);
    // Opening a pipe for writing normally waits for a reader, so this must be refused rather than
    // hang.
    EXPECT_THROW(WriteAt("PIPE.LOG", 0, "x", 1), RunTimeError);
}

// A file made behind the program's back, as a kill would leave it.
void Plant(std::string_view name, std::string_view bytes) {
    // Goes through stdio, so the call is neither noted nor made to fail. A failing ASSERT here
    // leaves only this function, not the calling test.
    FILE* file = std::fopen(PathOf(name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

TEST_F(FileWritesTest, LeftoverTemporaryFilesOfTheNamedFilesAreRemovedAndNothingElse) {
    ReplaceFile("TEST.LOG", "log");
    for (const char* leftover : {"TEST.LOG.tmp~", "test.par.tmp~", "DEFAULT.SET.tmp~", "OTHER.LOG.tmp~", "notes.tmp~"})
        Plant(leftover, "half");
    ASSERT_EQ(mkdir(PathOf("DIR.tmp~").c_str(), 0755), 0);
    ASSERT_EQ(symlink("TEST.LOG", PathOf("LINK.tmp~").c_str()), 0);
    // Another contest's rewrite in flight and the operator's own file are not this run's.
    EXPECT_EQ(RemoveTemporaryFiles({"TEST.LOG", "TEST.PAR", "DEFAULT.SET", "DIR", "LINK"}), 3);
    std::vector<std::string> left = ListFiles("*");
    // Byte order puts capitals before small letters, hence notes.tmp~ last.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"DIR.tmp~", "LINK.tmp~", "OTHER.LOG.tmp~", "TEST.LOG", "notes.tmp~"}));
    EXPECT_EQ(ReadWholeFile("TEST.LOG"), "log");
}

TEST_F(FileWritesTest, AFullOrReadOnlyDirectoryIsFoundAndAWritableOneLeftClean) {
    EXPECT_NO_THROW(CheckDirectoryWritable());
    EXPECT_EQ(ListFiles("*"), std::vector<std::string>{});
    struct Case {
        FileCall call;
        int error;
    };
    // A directory that cannot be written fails at the open, but a full disk shows up only once
    // bytes are written or synced, so the check has to go through all of these steps.
    for (Case c : {Case{FileCall::open, EROFS}, Case{FileCall::open, EACCES}, Case{FileCall::write, ENOSPC},
                   Case{FileCall::fsync, EIO}}) {
        SCOPED_TRACE(c.error);
        WatchFileCalls();
        FailFileCall({c.call}, 0, c.error);
        try {
            CheckDirectoryWritable();
            ADD_FAILURE() << "not found";
        } catch (const RunTimeError& error) {
            EXPECT_EQ(error.error, c.error);
            // The error names the directory, not the trial file, which the user never asked for.
            EXPECT_EQ(error.file, FileDirectory());
        }
        // The trial file must be gone after a failure as well.
        EXPECT_EQ(ListFiles("*"), std::vector<std::string>{});
    }
}

}  // namespace
