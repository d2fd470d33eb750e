// Real-time score posting: the running score as a <dynamicresults> XML document, POSTed
// with basic authentication to a score board's URL by a thread of its own, never more
// often than every two minutes and only when the score changed; the last result for the
// status panel's edge.
//
// The board account (user and password) is kept in SCORE.PWD in the contest directory,
// "user=CALL" and "password=SECRET" on two lines, a file of mode 0600: one that others may
// read is refused, and the password is never on the command line or in the log.
//
// Shared with the foreground, under the poster's lock: the document waiting to go, the
// stop flag and the last result. The foreground hands over a new document when the
// score changed; the thread posts it (libcurl, 30 s time-out) and raises news
// (platform/news.h) with its result.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "contest/tallies.h"

constexpr const char* scoreAccountFile = "SCORE.PWD";
// The least time between two posts, and the time a post may take before it is given up
// (the tests shorten both).
extern int scorePostPeriodMs;       // 120 000
extern int scorePostTimeoutSeconds; // 30

struct ScoreAccount {
    std::string user;
    std::string password;
};
// Reads the account from `file`; false with a message for the operator when it is missing,
// readable by others than its owner, or lacks the user or the password: `error` in full
// (for the terminal), `barText` in the message bar's 35 characters.
bool ReadScoreAccount(const std::string& file, ScoreAccount& account, std::string& error,
                      std::string* barText = nullptr);

// The score as the board takes it: the station, its class and the panel's figures.
struct ScoreReport {
    std::string call;
    std::string ops;          // Cabrillo 3.0 CATEGORY-OPERATOR: SINGLE-OP, MULTI-OP, CHECKLOG
    std::string power;        // HIGH, LOW, QRP; empty (left out) while the power is not known
    std::string bands;        // ALL, or the one band used ("20M")
    std::string transmitter;  // ONE
    std::string assisted;     // empty: the setup does not say (left out of the document)
    ScoreTotals totals;
    std::vector<MultiplierKind> kinds;  // the kinds the rules count
    int ofKind[3][bandCount + 1] = {};  // by MultiplierKind, per band (0: all bands)
    std::string timestamp;    // "YYYY-MM-DD HH:MM:SS" of the program clock
    bool SameFigures(const ScoreReport& other) const;
};
// The running score as it stands (ComputeTotals of the tallies: the panel's figures).
ScoreReport CurrentScoreReport();
std::string DynamicResultsXml(const ScoreReport& report);

// Starts the poster thread on the URL with the account. The score as it stands counts as
// posted: the first post goes at the first change, each later one scorePostPeriodMs after
// the one before at the soonest. A score the board did not take is posted again after the
// period while no newer one is waiting.
void StartScorePosting(const std::string& url, const ScoreAccount& account);
// Stops the thread; a post under way is abandoned at once.
void StopScorePosting();
bool ScorePostingOn();
// Foreground: hands over the current score when it differs from the last handed over.
void NoteScore();

// The last post's result for the panel: its text and whether it is a warning; `serial`
// counts results, so the foreground draws each once.
struct ScorePostState {
    std::string text;   // "POST OK", "POST 401" (the server's status), "POST TIMEOUT", "POST NO NET"
    bool warning = false;
    uint64_t serial = 0;
    uint64_t posted = 0;  // posts accepted
    uint64_t tried = 0;   // posts made
};
ScorePostState ReadScorePostState();
