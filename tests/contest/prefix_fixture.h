// Prefix files and lookup cases shared by the prefix table's tests and its loader's.
#pragma once
#include <fstream>
#include <sstream>
#include <string>

#include "contest/contest_fixture.h"

// count prefixes P0, P1, ... on lines of 25 (within the 255 characters a line is read to).
inline std::string NumberedPrefixFile(int count) {
    std::string file;
    for (int i = 0; i < count; ++i) {
        if (i % 25 == 0) file += (i == 0 ? "" : "\r\n") + std::string("1 x,");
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

// The shipped prefix table's text, as the source tree holds it.
inline std::string ShippedTable() {
    std::ifstream file(VARNO_SOURCE_DIR "/data/VARNOC.DAT", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}
