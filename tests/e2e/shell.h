// Running shell commands from the end-to-end tests (tmux, the real binary).
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// A file's bytes (empty when it cannot be read).
inline std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A text's lines, CR LF or LF ended (the ends not kept).
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

inline bool TmuxInstalled() { return std::system("command -v tmux > /dev/null 2>&1") == 0; }

// The name of a test that runs under one terminal type: "xterm-256color" as xterm_256color.
inline std::string TerminalTestName(const ::testing::TestParamInfo<const char*>& entry) {
    std::string name = entry.param;
    for (char& c : name)
        if (c == '-') c = '_';
    return name;
}
