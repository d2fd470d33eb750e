// Super Check Partial: reading MASTER.SCP, its index of two- and three-character pieces,
// and the partial and N+1 searches over it.
#include "contest/super_check.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>

#include "platform/files.h"

SuperCheck superCheck;

constexpr size_t callLengthLimit = 14;

static uint32_t PieceKey(std::string_view piece) {
    uint32_t key = static_cast<uint32_t>(piece.size()) << 24;
    for (size_t i = 0; i < piece.size(); ++i)
        key |= static_cast<uint32_t>(static_cast<unsigned char>(piece[i])) << (16 - 8 * i);
    return key;
}

static bool IsCallCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/'; }

static void IndexCall(SuperCheck& scp, uint32_t index) {
    const std::string& call = scp.calls[index];
    for (size_t length = 2; length <= 3; ++length)
        for (size_t at = 0; at + length <= call.size(); ++at) {
            std::vector<uint32_t>& holders = scp.pieces[PieceKey(std::string_view(call).substr(at, length))];
            if (holders.empty() || holders.back() != index) holders.push_back(index);
        }
}

SuperCheck ParseSuperCheck(std::string_view text) {
    SuperCheck scp;
    scp.present = true;
    for (const std::string& line : SplitLines(text)) {
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        size_t last = line.find_last_not_of(" \t\r");
        std::string call = line.substr(first, last - first + 1);
        if (call[0] == '#') {
            size_t release = call.find("Release");
            if (release != std::string::npos && scp.release.empty()) scp.release = call.substr(release + 8);
            continue;
        }
        if (call[0] == '!') continue;
        for (char& c : call)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (call.size() > callLengthLimit || !std::all_of(call.begin(), call.end(), IsCallCharacter)) {
            ++scp.damaged;
            continue;
        }
        scp.calls.push_back(std::move(call));
    }
    std::sort(scp.calls.begin(), scp.calls.end());
    scp.calls.erase(std::unique(scp.calls.begin(), scp.calls.end()), scp.calls.end());
    scp.callSet.reserve(scp.calls.size());
    for (uint32_t i = 0; i < scp.calls.size(); ++i) {
        scp.callSet.insert(scp.calls[i]);
        IndexCall(scp, i);
    }
    return scp;
}

static bool ReadPath(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::vector<std::string> LoadSuperCheck(const std::vector<std::string>& installed) {
    superCheck = SuperCheck{};
    std::string text, source;
    if (std::optional<std::string> own = ReadFileIfAny(superCheckFileName)) {
        text = std::move(*own);
        source = superCheckFileName;
    } else {
        for (const std::string& path : installed)
            if (ReadPath(path, text)) {
                source = path;
                break;
            }
    }
    std::string line;
    if (source.empty()) {
        line = std::string("No ") + superCheckFileName + ": Super Check Partial off.";
    } else {
        superCheck = ParseSuperCheck(text);
        superCheck.source = source;
        line = "Super Check Partial: " + std::to_string(superCheck.calls.size()) + " calls";
        if (!superCheck.release.empty()) line += " (release " + superCheck.release + ")";
        if (superCheck.damaged > 0) line += ", " + std::to_string(superCheck.damaged) + " damaged lines skipped";
        line += ".";
    }
    if (source.empty() || source == superCheckFileName) return {line};
    return {line, "  from " + source};
}

bool HoldsCall(const SuperCheck& scp, std::string_view call) { return scp.callSet.count(std::string(call)) != 0; }

// The calls that may hold `pattern`: those of its rarest piece of known characters, or
// every call when it has no two known characters side by side (nullptr).
static const std::vector<uint32_t>* Candidates(const SuperCheck& scp, std::string_view pattern) {
    const std::vector<uint32_t>* rarest = nullptr;
    static const std::vector<uint32_t> none;
    for (size_t length = 3; length >= 2 && !rarest; --length) {
        for (size_t at = 0; at + length <= pattern.size(); ++at) {
            std::string_view piece = pattern.substr(at, length);
            if (piece.find('?') != std::string_view::npos) continue;
            auto found = scp.pieces.find(PieceKey(piece));
            if (found == scp.pieces.end()) return &none;  // no call holds it
            if (!rarest || found->second.size() < rarest->size()) rarest = &found->second;
        }
    }
    return rarest;
}

static bool MatchesAt(std::string_view call, std::string_view pattern, size_t at) {
    for (size_t i = 0; i < pattern.size(); ++i)
        if (pattern[i] != '?' && pattern[i] != call[at + i]) return false;
    return true;
}

static bool Holds(std::string_view call, std::string_view pattern) {
    for (size_t at = 0; at + pattern.size() <= call.size(); ++at)
        if (MatchesAt(call, pattern, at)) return true;
    return false;
}

static bool IsWhole(std::string_view call, std::string_view pattern) {
    return call.size() == pattern.size() && MatchesAt(call, pattern, 0);
}

// Every call that `accept` takes among those that may hold `pattern`, its index into `found`.
template <typename Accept>
static void Search(const SuperCheck& scp, std::string_view pattern, std::vector<uint32_t>& found, Accept accept) {
    const std::vector<uint32_t>* candidates = Candidates(scp, pattern);
    if (candidates) {
        for (uint32_t index : *candidates)
            if (accept(scp.calls[index])) found.push_back(index);
        return;
    }
    for (uint32_t index = 0; index < scp.calls.size(); ++index)
        if (accept(scp.calls[index])) found.push_back(index);
}

static std::vector<std::string> CallsOf(const SuperCheck& scp, std::vector<uint32_t>& found, size_t limit) {
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    std::vector<std::string> calls;
    for (size_t i = 0; i < found.size() && calls.size() < limit; ++i) calls.push_back(scp.calls[found[i]]);
    return calls;
}

std::vector<std::string> PartialCalls(const SuperCheck& scp, std::string_view pattern, size_t limit) {
    std::vector<uint32_t> found;
    if (pattern.size() < superCheckFromCharacters || pattern.size() > callLengthLimit) return {};
    Search(scp, pattern, found, [&](std::string_view call) { return Holds(call, pattern); });
    return CallsOf(scp, found, limit);
}

std::vector<std::string> NearCalls(const SuperCheck& scp, std::string_view call, size_t limit) {
    std::vector<uint32_t> found;
    if (call.size() < superCheckFromCharacters || call.size() > callLengthLimit ||
        call.find('?') != std::string_view::npos)
        return {};
    const std::string typed(call);
    for (size_t i = 0; i <= typed.size(); ++i) {
        std::string added = typed;
        added.insert(i, 1, '?');  // one character more
        Search(scp, added, found, [&](std::string_view candidate) { return IsWhole(candidate, added); });
        if (i == typed.size()) break;
        std::string changed = typed;
        changed[i] = '?';  // one character changed
        Search(scp, changed, found, [&](std::string_view candidate) {
            return IsWhole(candidate, changed) && candidate != typed;
        });
        std::string fewer = typed;
        fewer.erase(i, 1);  // one character fewer
        auto at = std::lower_bound(scp.calls.begin(), scp.calls.end(), fewer);
        if (at != scp.calls.end() && *at == fewer) found.push_back(static_cast<uint32_t>(at - scp.calls.begin()));
    }
    return CallsOf(scp, found, limit);
}

SuperCheckMatches MatchSuperCheck(const SuperCheck& scp, std::string_view typed, size_t limit) {
    return {NearCalls(scp, typed, limit), PartialCalls(scp, typed, limit)};
}
