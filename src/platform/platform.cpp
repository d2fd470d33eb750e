// The installed platform operations and the run-time error report.
#include "platform/platform.h"

#include <cstring>

PlatformOps platformOps;

std::string RunTimeError::Report() const {
    std::string text = "Run-time error: " + operation;
    if (!file.empty()) text += " " + file;
    text += ": ";
    if (!detail.empty())
        text += detail;
    else
        text += std::strerror(error);
    return text;
}
