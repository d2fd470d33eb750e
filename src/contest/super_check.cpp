// Super Check Partial: reading MASTER.SCP, its index of two- and three-character pieces,
// and the partial and N+1 searches over it.
#include "contest/super_check.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <utility>

#include "platform/files.h"

SuperCheck superCheck;

constexpr size_t callLengthLimit = 14;

static bool IsCallCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/'; }

// The 37 call characters numbered: A-Z 0-25, 0-9 26-35, "/" 36; -1 for any other.
constexpr int callCharacters = 37;
static int CharacterNumber(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= '0' && c <= '9') return 26 + (c - '0');
    return c == '/' ? 36 : -1;
}

// The pieces of two characters are numbered first, those of three after them.
constexpr int twoPieces = callCharacters * callCharacters;
constexpr int pieceNumbers = twoPieces + callCharacters * callCharacters * callCharacters;

// The number of a piece of two or three characters; -1 when it holds another character.
static int PieceNumber(std::string_view piece) {
    int number = 0;
    for (char c : piece) {
        int digit = CharacterNumber(c);
        if (digit < 0) return -1;
        number = number * callCharacters + digit;
    }
    return piece.size() == 3 ? twoPieces + number : number;
}

// Calls `take(piece number)` for each piece of call `index`, each piece once: `lastCall`
// notes, by piece, the last call that took it.
template <typename Take>
static void ForEachPiece(std::string_view call, uint32_t index, std::vector<uint32_t>& lastCall, Take take) {
    for (size_t length = 2; length <= 3; ++length)
        for (size_t at = 0; at + length <= call.size(); ++at) {
            int number = PieceNumber(call.substr(at, length));
            if (number < 0) continue;
            uint32_t& last = lastCall[static_cast<size_t>(number)];
            if (last == index) continue;
            last = index;
            take(number);
        }
}

// The index in two passes over the calls: the calls of each piece counted, then placed.
static void IndexCalls(SuperCheck& scp) {
    constexpr uint32_t noCall = UINT32_MAX;
    std::vector<uint32_t> lastCall(pieceNumbers, noCall);
    scp.pieceStart.assign(pieceNumbers + 1, 0);
    for (uint32_t index = 0; index < scp.calls.size(); ++index)
        ForEachPiece(scp.calls[index], index, lastCall,
                     [&](int number) { ++scp.pieceStart[static_cast<size_t>(number) + 1]; });
    for (size_t n = 1; n < scp.pieceStart.size(); ++n) scp.pieceStart[n] += scp.pieceStart[n - 1];
    scp.pieceCalls.resize(scp.pieceStart.back());
    std::vector<uint32_t> next(scp.pieceStart.begin(), scp.pieceStart.end() - 1);
    lastCall.assign(pieceNumbers, noCall);
    for (uint32_t index = 0; index < scp.calls.size(); ++index)
        ForEachPiece(scp.calls[index], index, lastCall,
                     [&](int number) { scp.pieceCalls[next[static_cast<size_t>(number)]++] = index; });
}

// The calls in order. A master file is sorted but for a few calls added at its end: its
// sorted runs are merged into the first one by one; a file of many runs is sorted whole.
static void SortCalls(std::vector<std::string>& calls) {
    constexpr int mergedRuns = 16;
    auto sortedEnd = std::is_sorted_until(calls.begin(), calls.end());  // the first run's end
    for (int run = 0; run < mergedRuns && sortedEnd != calls.end(); ++run) {
        auto runEnd = std::is_sorted_until(sortedEnd, calls.end());
        std::inplace_merge(calls.begin(), sortedEnd, runEnd);
        sortedEnd = runEnd;
    }
    if (sortedEnd != calls.end()) std::sort(calls.begin(), calls.end());
}

SuperCheck ParseSuperCheck(std::string_view text) {
    SuperCheck scp;
    scp.present = true;
    scp.calls.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    // Lines end at CR, LF or CR LF, as SplitLines has them, each seen in place.
    for (size_t start = 0; start < text.size();) {
        size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + ((end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ? 2 : 1);
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos) continue;
        size_t last = line.find_last_not_of(" \t\r");
        std::string call(line.substr(first, last - first + 1));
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
    SortCalls(scp.calls);
    scp.calls.erase(std::unique(scp.calls.begin(), scp.calls.end()), scp.calls.end());
    IndexCalls(scp);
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

bool HoldsCall(const SuperCheck& scp, std::string_view call) {
    return std::binary_search(scp.calls.begin(), scp.calls.end(), call,
                              [](std::string_view a, std::string_view b) { return a < b; });
}

// The calls that may hold `pattern`: those of its rarest piece of known characters, or
// every call when it has no two known characters side by side (nullopt).
static std::optional<std::span<const uint32_t>> Candidates(const SuperCheck& scp, std::string_view pattern) {
    std::optional<std::span<const uint32_t>> rarest;
    for (size_t length = 3; length >= 2 && !rarest; --length) {
        for (size_t at = 0; at + length <= pattern.size(); ++at) {
            std::string_view piece = pattern.substr(at, length);
            if (piece.find('?') != std::string_view::npos) continue;
            int number = PieceNumber(piece);
            if (number < 0 || scp.pieceStart.empty()) return std::span<const uint32_t>();  // no call holds it
            const auto n = static_cast<size_t>(number);
            std::span<const uint32_t> holders(scp.pieceCalls.data() + scp.pieceStart[n],
                                              scp.pieceStart[n + 1] - scp.pieceStart[n]);
            if (holders.empty()) return holders;
            if (!rarest || holders.size() < rarest->size()) rarest = holders;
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
    std::optional<std::span<const uint32_t>> candidates = Candidates(scp, pattern);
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
