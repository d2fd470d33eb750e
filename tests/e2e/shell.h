// Running shell commands from the end-to-end tests (tmux, the real binary).
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// Runs a shell command and gives back what it printed on its standard output.
inline std::string Output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t count;
        while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, count);
        pclose(pipe);
    }
    return text;
}

// The name of a test that runs under one terminal type: "xterm-256color" as xterm_256color.
inline std::string TerminalTestName(const ::testing::TestParamInfo<const char*>& entry) {
    std::string name = entry.param;
    for (char& c : name)
        if (c == '-') c = '_';
    return name;
}
