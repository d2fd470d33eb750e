// The index of the log's calls by their normalised text, checked against the records at
// each query.
#include "contest/call_index.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "contest/prefix_table.h"
#include "contest/tallies.h"
#include "log/qso_log.h"

namespace {

using CallField = decltype(QsoRecord::call);

// The call field's bytes as they stood when the slot was filed: compared whole, as one
// fixed-size block (bytes past the call's length that differ only file it again).
struct FiledCall {
    bool filed = false;
    unsigned char bytes[sizeof(CallField)] = {};
    bool Holds(const CallField& call) const { return filed && std::memcmp(bytes, &call, sizeof bytes) == 0; }
};

struct CallIndex {
    std::vector<FiledCall> filedCall;   // per slot
    std::vector<std::string> filedKey;  // per slot: its call normalised
    std::unordered_map<std::string, std::vector<int>, TextHash, std::equal_to<>> records;  // in order
};

CallIndex callIndex;

void FileRecord(int qso, const CallField& call) {
    const auto slot = static_cast<size_t>(qso);
    FiledCall& filed = callIndex.filedCall[slot];
    if (filed.filed) {
        std::vector<int>& old = callIndex.records[callIndex.filedKey[slot]];
        auto at = std::lower_bound(old.begin(), old.end(), qso);
        if (at != old.end() && *at == qso) old.erase(at);
    }
    filed.filed = true;
    std::memcpy(filed.bytes, &call, sizeof filed.bytes);
    callIndex.filedKey[slot] = NormalizeCall(call.View());
    std::vector<int>& now = callIndex.records[callIndex.filedKey[slot]];
    now.insert(std::lower_bound(now.begin(), now.end(), qso), qso);
}

}  // namespace

std::vector<int> RecordsWithCall(std::string_view normalised, int below) {
    if (below < 1) return {};
    const auto slots = static_cast<size_t>(below);
    if (callIndex.filedCall.size() < slots) {
        callIndex.filedCall.resize(slots);
        callIndex.filedKey.resize(slots);
    }
    for (int qso = 1; qso < below; ++qso) {
        const CallField& call = RecordAt(qso).call;
        if (!callIndex.filedCall[static_cast<size_t>(qso)].Holds(call)) FileRecord(qso, call);
    }
    auto found = callIndex.records.find(normalised);
    if (found == callIndex.records.end()) return {};
    std::vector<int> earlier;
    for (int qso : found->second) {
        if (qso >= below) break;
        earlier.push_back(qso);
    }
    return earlier;
}
