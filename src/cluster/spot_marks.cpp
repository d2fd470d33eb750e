// The band map's marks from the rules' own query, which finds a contact's worth without
// drawing and without changing any tally.
#include "cluster/spot_marks.h"

#include <cctype>
#include <vector>

#include "contest/rules.h"
#include "contest/tallies.h"
#include "log/qso_log.h"

// The exchange the station gave in its latest logged contact (empty when never worked):
// a spot carries none, but a district heard on one band is the station's on every band.
static std::string ExchangeFromTheLog(std::string_view call) {
    const std::string station = NormalizeCall(call);
    for (int qso = qsoLog.nextQso - 1; qso >= 1; --qso) {
        const QsoRecord& record = RecordAt(qso);
        if (!record.nrr.Empty() && NormalizeCall(record.call.View()) == station) return record.nrr.Text();
    }
    return {};
}

SpotMark SpotMarkOf(std::string_view call, int band) {
    const ContactQuery found = QueryContact(call, BandText(band), ExchangeFromTheLog(call));
    if (found.dupe) return SpotMark::dupe;
    return found.IsNew() ? SpotMark::newMultiplier : SpotMark::needed;
}

std::string_view SpotMarkText(SpotMark mark) {
    switch (mark) {
        case SpotMark::dupe: return "dupe";
        case SpotMark::newMultiplier: return "MULT";
        case SpotMark::needed: return "need";
    }
    return "";
}

static std::vector<std::string> UpperWords(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

std::string SpotCommandProblem(std::string_view command, std::string_view ownCall) {
    std::vector<std::string> words = UpperWords(command);
    std::vector<std::string> own = UpperWords(ownCall);
    if (words.size() < 2 || own.empty() || words[0] != "DX") return {};
    const std::string ownStation = NormalizeCall(own[0]);
    // DX CALL FREQ and DX FREQ CALL are both taken by the nodes.
    for (size_t i = 1; i < words.size() && i <= 2; ++i) {
        if (NormalizeCall(words[i]) == ownStation)
            return "Self-spotting is against the contest rules: " + own[0] + " may not spot " +
                   words[i] + ".";
    }
    return {};
}
