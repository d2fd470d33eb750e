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

// The multiplier text a looked-up call brings under the classic rules: its WPX prefix,
// except from an OK/OM station (points digit 0), which is no valid contact for an OK/OM
// station and brings none.
inline std::string CountedUnderClassicRules(const LookupCase& c) {
    return c.found && c.points == 0 ? std::string() : std::string(c.multiplier);
}
