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

// A slot as filed: the call field's bytes as they stood, compared whole as one
// fixed-size block (bytes past the call's length that differ only file it again), and the
// list of its normalised call (the index's nodes stay where they are).
struct FiledCall {
    std::vector<int>* list = nullptr;
    unsigned char bytes[sizeof(CallField)] = {};
    bool Holds(const CallField& call) const { return list && std::memcmp(bytes, &call, sizeof bytes) == 0; }
};

struct CallIndex {
    std::vector<FiledCall> filed;  // per slot
    std::unordered_map<std::string, std::vector<int>, TextHash, std::equal_to<>> records;  // in order
};

CallIndex callIndex;

void FileRecord(int qso, const CallField& call) {
    FiledCall& filed = callIndex.filed[static_cast<size_t>(qso)];
    if (filed.list) {
        auto at = std::lower_bound(filed.list->begin(), filed.list->end(), qso);
        if (at != filed.list->end() && *at == qso) filed.list->erase(at);
    }
    std::memcpy(filed.bytes, &call, sizeof filed.bytes);
    filed.list = &callIndex.records.try_emplace(NormalizeCall(call.View())).first->second;
    std::vector<int>& now = *filed.list;
    if (now.empty() || now.back() < qso)
        now.push_back(qso);
    else
        now.insert(std::lower_bound(now.begin(), now.end(), qso), qso);
}

}  // namespace

std::vector<int> RecordsWithCall(std::string_view normalised, int below) {
    if (below < 1) return {};
    const auto slots = static_cast<size_t>(below);
    if (callIndex.filed.size() < slots) {
        callIndex.filed.resize(slots);
        callIndex.records.reserve(slots);
    }
    for (int qso = 1; qso < below; ++qso) {
        const CallField& call = RecordAt(qso).call;
        if (!callIndex.filed[static_cast<size_t>(qso)].Holds(call)) FileRecord(qso, call);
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
