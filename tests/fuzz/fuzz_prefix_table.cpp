// The prefix-table loader on any text, then a few lookups in what it built: entries within
// the capacity, points digits 0-3, prefixes of at most 9 characters and exact calls of at
// most 14, echo lines marked "#".
#include <string>

#include "contest/prefix_table.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PrepareHeadlessOnce();
    prefixTable = PrefixTable{};
    for (const std::string& echo : ParsePrefixFile(InputText(data, size)))
        FUZZ_CHECK(echo.size() >= 2 && echo[1] == '#' && echo.size() <= 255);
    FUZZ_CHECK(prefixTable.entries.size() <= static_cast<size_t>(prefixTableCapacity));
    for (const PrefixEntry& entry : prefixTable.entries) {
        FUZZ_CHECK(entry.pointsDigit >= '0' && entry.pointsDigit <= '3');
        FUZZ_CHECK(entry.prefix.size() <= (entry.exact ? 14u : 9u));
    }
    for (std::string_view call : {"OK1ABC", "DL1A", "K1", "", "9A/OK1ABC/P"}) {
        int found = FindPrefixEntry(prefixTable, call);
        FUZZ_CHECK(found >= 0 && found <= static_cast<int>(prefixTable.entries.size()));
        PrefixOfCall(call);
    }
    return 0;
}
