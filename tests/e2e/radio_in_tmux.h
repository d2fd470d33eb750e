// The fixture of the end-to-end tests that run the real program with a radio: Hamlib's
// dummy radio behind a rigctld of the test's own (told frequencies with rigctl), and the
// setup of OK1XYZ in district PRA written for contest TEST.
#pragma once
#include <stdlib.h>

#include <fstream>

#include "e2e/program_in_tmux.h"
#include "platform/rig.h"
#include "platform/rig_daemon.h"

class RadioInTmux : public ProgramInTmux {
protected:
    explicit RadioInTmux(std::string name) : ProgramInTmux(std::move(name)) {}

    void SetUp() override {
        ProgramInTmux::SetUp();
        if (IsSkipped()) return;
        if (!RigSupportBuilt()) GTEST_SKIP() << "built without Hamlib";
        ASSERT_TRUE(RigToolsInstalled()) << "rigctld and rigctl come with libhamlib-utils (make deps)";
        ASSERT_TRUE(daemon.Start());
        ASSERT_TRUE(daemon.Set("M CW 500"));
        // Hamlib 4.5's network backend leaves about 750 bytes behind at each opening of a
        // radio after the first: in the sanitizer build the program's leak check leaves out
        // what that library holds at the end (the tmux server started after this passes
        // the setting on to the program).
        std::ofstream(directory + "/lsan.supp") << "leak:libhamlib.so\n";
        setenv("LSAN_OPTIONS", ("suppressions=" + directory + "/lsan.supp:print_suppressions=0").c_str(), 1);
        std::ofstream setup(directory + "/TEST.PAR", std::ios::binary);
        for (const char* line : {"OK1XYZ", "", "PRA", "JAN NOVAK", "NADRAZNI 1", "CHATA 2", "SINGLE-OP", "890"})
            setup << line << "\r\n";
        for (int n = 1; n <= 12; ++n) setup << "MESSAGE " << n << "\r\n";
        setup << "0\r\n";
    }

    void TearDown() override {
        ProgramInTmux::TearDown();
        unsetenv("LSAN_OPTIONS");
    }

    RigDaemon daemon;
};
