// A failing export write through the whole program: the contest directory on a small
// file system of its own (a tmpfs in a mount namespace of this test process), first full,
// then read-only. The earlier exports stay whole, the message bar names the file and the
// reason, and the program goes on: the next export and the contacts after it are written.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "app/logging_fixture.h"

namespace {

constexpr const char* smallDiskOptions = "size=256k";

class WriteFailureTest : public LoggingTest {
protected:
    void SetUp() override {
        LoggingTest::SetUp();
        mounted = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                  mount("tmpfs", directory.c_str(), "tmpfs", 0, smallDiskOptions) == 0;
        if (mounted) WriteBytes("VARNOC.DAT", loggingPrefixFile);
    }
    void TearDown() override {
        if (mounted) umount2(directory.c_str(), MNT_DETACH);
        LoggingTest::TearDown();
    }

    // Fills the file system to the last byte with one file.
    void FillDisk() {
        int fd = open(PathOf("FILLER").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        std::string block(4096, 'x');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        while (write(fd, block.data(), 1) > 0) {
        }
        close(fd);
    }
    void Remount(unsigned long flags) {
        ASSERT_EQ(mount("tmpfs", directory.c_str(), "tmpfs", MS_REMOUNT | flags, smallDiskOptions), 0);
    }

    bool mounted = false;
};

TEST_F(WriteFailureTest, AFullOrReadOnlyDiskLeavesTheEarlierExportsWholeAndTheProgramRunning) {
    if (!mounted) {
        const char* ci = std::getenv("CI");
        if (ci && *ci) FAIL() << "CI runs as root and must be able to mount a small tmpfs";
        GTEST_SKIP() << "mounting a small file system needs root";
    }
    MakeContest(LogOf(3));
    const char* form = "FT-1000\r100\rDIPOLE\rOK1XYZ\rOK1KHL\r30\r";
    PushKeys(std::string("ADIF\rLOG/RES\rPRINTLOG\r") + form);
    std::map<std::string, std::string> earlier;
    PushAction([&] {
        for (const char* name : {"TEST.ADI", "TEST.RES", "TEST.FIL", "TEST.CBR"}) earlier[name] = ReadBytes(name);
    });
    PushKeys("OK1ABC\r\r\r5\r");
    PushAction([&] { FillDisk(); });
    std::vector<std::string> bars;
    auto noteBar = [&](int row) { PushAction([&bars, row] { bars.push_back(Trimmed(ScreenText(14, row, 36))); }); };
    PushKeys("ADIF\r");
    noteBar(19);
    PushKeys("LOG/RES\r");
    noteBar(19);
    PushKeys(std::string("PRINTLOG\r") + form);
    noteBar(19);
    noteBar(20);
    std::vector<std::string> leftBehind;
    PushAction([&] {
        leftBehind = ListFiles("*~");
        ASSERT_EQ(unlink(PathOf("FILLER").c_str()), 0);
        Remount(MS_RDONLY);
    });
    PushKeys("LOG/RES\r");
    noteBar(19);
    PushAction([&] { Remount(0); });
    PushKeys("ADIF\r");
    noteBar(19);
    PushKeys("W1AW\r\r\r6\rQUIT\rY");
    EXPECT_EQ(Run({"TEST"}), 0);

    EXPECT_EQ(bars, (std::vector<std::string>{
                        " TEST.ADI: NO SPACE LEFT ON DEVICE", " TEST.RES: NO SPACE LEFT ON DEVICE",
                        " TEST.FIL: NO SPACE LEFT ON DEVICE", " TEST.CBR: NO SPACE LEFT ON DEVICE",
                        " TEST.RES: IT IS READ-ONLY", " CONVERTED OK -> TEST.ADI !"}));
    EXPECT_TRUE(leftBehind.empty()) << "no temporary file is left";
    ASSERT_EQ(earlier.size(), 4u);
    EXPECT_EQ(ReadBytes("TEST.RES"), earlier["TEST.RES"]);
    EXPECT_EQ(ReadBytes("TEST.FIL"), earlier["TEST.FIL"]);
    EXPECT_EQ(ReadBytes("TEST.CBR"), earlier["TEST.CBR"]);
    EXPECT_EQ(std::count(earlier["TEST.CBR"].begin(), earlier["TEST.CBR"].end(), '\n'), 14 + 3 + 1);
    EXPECT_EQ(FileLines("TEST.ADI").size(), 1u + 2 * 4) << "written again once there was room";
    std::string log = ReadBytes("TEST.LOG");
    ASSERT_EQ(log.size(), 5u * 61) << "every contact is kept, none of the commands";
    EXPECT_EQ(log.substr(3 * 61 + 21, 7), "\x06OK1ABC");
    EXPECT_EQ(log.substr(4 * 61 + 21, 5), "\x04W1AW");
}

}  // namespace
