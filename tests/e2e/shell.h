// Running shell commands from the end-to-end tests (tmux, the real binary).
#pragma once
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
