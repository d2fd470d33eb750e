// Prefix files and lookup cases shared by the prefix table's tests and its loader's.
#pragma once
#include <string>

#include "contest/contest_fixture.h"

// count prefixes P0, P1, ... on lines of 40.
inline std::string NumberedPrefixFile(int count) {
    std::string file;
    for (int i = 0; i < count; ++i) {
        if (i % 40 == 0) file += (i == 0 ? "" : "\r\n") + std::string("1 x,");
        file += "P" + std::to_string(i) + ",";
    }
    return file + "\r\n";
}

struct LookupCase {
    const char* call;
    int points;
    const char* multiplier;
    bool found;
};

