// Signals: end requests become one EndRequested each, resizes are noted, and a crash
// writes the terminal restore and runs the release hook before dying of its signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/signals.h"

namespace {

class SignalTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearEndRequest();
        TakeResizeNote();
        InstallSignalHandlers();
    }
    void TearDown() override {
        RemoveSignalHandlers();
        ClearEndRequest();
    }
};

TEST_F(SignalTest, EachEndSignalThrowsOnceAtTheNextChance) {
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        EXPECT_NO_THROW(ThrowIfEndRequested()) << signal;
        raise(signal);
        EXPECT_TRUE(EndRequestPending()) << signal;
        EXPECT_THROW(ThrowIfEndRequested(), EndRequested) << signal;
        EXPECT_NO_THROW(ThrowIfEndRequested()) << signal;  // consumed by the throw
    }
}

TEST_F(SignalTest, ResizeIsNotedOnce) {
    EXPECT_FALSE(TakeResizeNote());
    raise(SIGWINCH);
    EXPECT_TRUE(TakeResizeNote());
    EXPECT_FALSE(TakeResizeNote());
    EXPECT_FALSE(EndRequestPending());
}

TEST_F(SignalTest, RemovingPutsBackTheEarlierActions) {
    RemoveSignalHandlers();
    struct sigaction before {};
    sigaction(SIGTERM, nullptr, &before);
    InstallSignalHandlers();
    struct sigaction installed {};
    sigaction(SIGTERM, nullptr, &installed);
    EXPECT_NE(installed.sa_handler, before.sa_handler);
    RemoveSignalHandlers();
    struct sigaction after {};
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

int hookFd = -1;
void WriteReleaseMark() {
    ssize_t ignored = write(hookFd, "<released>", 10);
    (void)ignored;
}

// In a child: what a crash signal writes before the child dies of it.
TEST_F(SignalTest, CrashRestoresTheTerminalReleasesTheLineAndDiesOfTheSignal) {
    for (int crash : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            hookFd = pipeFds[1];
            termios modes{};
            SetCrashTerminalRestore(pipeFds[1], modes, "<reset>");
            SetCrashReleaseHook(WriteReleaseMark);
            raise(crash);
            _exit(0);  // reached only if the signal did not end the child
        }
        close(pipeFds[1]);
        std::string written;
        char buffer[64];
        ssize_t count;
        while ((count = read(pipeFds[0], buffer, sizeof buffer)) > 0)
            written.append(buffer, static_cast<size_t>(count));
        close(pipeFds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status)) << crash;
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), crash);
        }
        EXPECT_EQ(written, "<reset><released>") << crash;
    }
}

}  // namespace
