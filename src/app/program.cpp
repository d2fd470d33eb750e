// The program as main runs it. Options are parsed here; start-up and the entry cycle are
// app/startup.cpp; every way out comes back here to release what the run holds.
#include "app/program.h"

#include <cstdio>
#include <string>

#include "app/startup.h"
#include "keyer/keyer.h"
#include "platform/platform.h"
#include "platform/tick.h"

void ReleaseHardware() {
    StopTickThread();
    ReleasePort();
    if (platformOps.setTone) platformOps.setTone(0);
}

int RunLogger(int argc, char** argv) {
    StartupOptions options;
    for (int i = 1; i < argc; ++i) options.parameters.emplace_back(argv[i]);
    try {
        RunStartup(options);
    } catch (const ProgramEnd& end) {
        ReleaseHardware();
        return end.status;
    } catch (const KeyScriptEnded&) {
        ReleaseHardware();
        return scriptEndedStatus;
    } catch (const RunTimeError& error) {
        ReleaseHardware();
        std::fprintf(stderr, "%s\n", error.Report().c_str());
        return 1;
    }
    ReleaseHardware();
    return 0;
}

int RunProgram(int argc, char** argv) {
    // The terminal platform and the options come with the terminal layer.
    return RunLogger(argc, argv);
}
