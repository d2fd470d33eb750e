// The <dynamicresults> document, the account file and the poster thread.
#include "export/score_post.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

#include "contest/rules.h"
#include "export/cabrillo.h"
#include "export/equipment.h"
#include "export/n1mm_broadcast.h"
#include "log/entry_category.h"
#include "log/qso_log.h"
#include "log/station_setup.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/http_post.h"
#include "platform/news.h"
#include "platform/version.h"
#include "screen/text_helpers.h"

// Posts the running score to a score board from a background thread while logging goes on.
// ReadScoreAccount fills the account that StartScorePosting takes. NoteScore compares the tallies
// with the last ones seen and, on a change, builds a report, turns it into XML and leaves it in
// `pending`; RunPoster takes it from there, posts it and records the outcome, which
// ReadScorePostState copies out. The lock covers `pending` and `state`; the other settings change
// only while no thread runs.
int scorePostPeriodMs = 120'000;
int scorePostTimeoutSeconds = 30;

// ---- The account ------------------------------------------------------------------------------

// The file's contents when only its owner may read it; false with `error` and `barText`.
static bool ReadAccountFile(const std::string& file, std::string& contents, std::string& error,
                            std::string& barText) {
    std::optional<std::string> found = FindFile(file);
    // The -1 tells the two failures apart: it stays when the file is not found or no mode was
    // learnt, while a real mode without contents means the file was refused because of that mode.
    int mode = -1;
    std::optional<std::string> read = found ? ReadPrivateFile(PathOf(*found), mode) : std::nullopt;
    if (read) {
        contents = std::move(*read);
        return true;
    }
    if (mode < 0) {
        error = "--score-post needs the board account in " + file + " (user=CALL and password=SECRET, mode 0600)";
        barText = file + " missing - no score post";
        return false;
    }
    barText = file + " readable by others";
    char text[16];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
    error = file + " may be read by others (mode " + text + "): the password is not used until 'chmod 600 " + file + "'";
    return false;
}

bool ReadScoreAccount(const std::string& file, ScoreAccount& account, std::string& error, std::string* barText) {
    std::string contents, bar;
    bool read = ReadAccountFile(file, contents, error, bar);
    if (barText) *barText = bar;
    if (!read) return false;
    // Reset only after the file was read: a failed read leaves the caller's account alone, and a
    // file lacking one key cannot keep its old value.
    account = ScoreAccount{};
    for (const std::string& line : SplitLines(contents)) {
        // The first `=` splits the line, so a password may contain more of them: password=a=b
        // gives a=b. Blanks around key and value are dropped, and the last of repeated keys wins.
        size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string key = UpperText(TrimmedText(std::string_view(line).substr(0, equals)));
        std::string value = TrimmedText(std::string_view(line).substr(equals + 1));
        if (key == "USER") account.user = value;
        if (key == "PASSWORD") account.password = value;
    }
    if (account.user.empty() || account.password.empty()) {
        error = file + " must hold a line user=CALL and a line password=SECRET";
        if (barText) *barText = file + " lacks user or password";
        return false;
    }
    return true;
}

// ---- The document -----------------------------------------------------------------------------

bool ScoreReport::SameFigures(const ScoreReport& o) const {
    auto sameTotals = [](const ScoreTotals& a, const ScoreTotals& b) {
        for (int band = 0; band <= bandCount; ++band)
            if (a.qsoCount[band] != b.qsoCount[band] || a.points[band] != b.points[band] ||
                a.multipliers[band] != b.multipliers[band])
                return false;
        return a.totalQsos == b.totalQsos && a.totalMultipliers == b.totalMultipliers &&
               a.totalPoints == b.totalPoints && a.claimedScore == b.claimedScore;
    };
    for (int kind = 0; kind < 3; ++kind)
        for (int band = 0; band <= bandCount; ++band)
            if (ofKind[kind][band] != o.ofKind[kind][band]) return false;
    // The timestamp is left out because it moves with the clock; comparing it would make an
    // unchanged score look new.
    return call == o.call && ops == o.ops && power == o.power && bands == o.bands && kinds == o.kinds &&
           sameTotals(totals, o.totals);
}


// ALL, or "20M" when every contact is on one band.
static std::string BandsCategory(const ScoreTotals& totals) {
    // `last` has a meaning only when exactly one band is used; with no contacts at all the result
    // is ALL.
    int used = 0, last = 0;
    for (int band = 1; band <= bandCount; ++band)
        if (totals.qsoCount[band] > 0) ++used, last = band;
    if (used != 1) return "ALL";
    return StripChar(BandText(last), ' ') + "M";
}

static std::string ClockStamp() {
    ClockTime now = ReadClock();
    char text[24];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day, now.hour,
                  now.minute, now.second);
    return text;
}

ScoreReport CurrentScoreReport() {
    ScoreReport report;
    report.call = station.stationCall;
    report.ops = Cabrillo3OperatorCategory(station.category);
    // The category as the Cabrillo file names it; no power while neither the entry's
    // category nor the PRINTLOG form has given one.
    const bool powerChosen = entryCategory.chosen && !entryCategory.power.empty();
    report.power = equipment.power == 0 && !powerChosen ? std::string() : EntryPowerCategory();
    std::string transmitter = Cabrillo3Transmitter(station.category);
    report.transmitter = transmitter.empty() ? "ONE" : transmitter;
    report.totals = ComputeTotals(score, multiplierLists);
    // Without a chosen category the word follows the log: 20M turns into ALL with the first
    // contact on a second band.
    report.bands = entryCategory.chosen ? BandWord(entryCategory.band) : BandsCategory(report.totals);
    const Rules& rules = CurrentRules();
    report.kinds.assign(rules.multiplierKinds.begin(), rules.multiplierKinds.end());
    for (MultiplierKind kind : report.kinds) {
        // The enum value is the row index, so it must stay within the three rows of ofKind. Index
        // 0 of a row collects the sum over the bands.
        int* counts = report.ofKind[static_cast<int>(kind)];
        for (int band = 1; band <= bandCount; ++band) {
            counts[band] = CountMultipliersOfKind(band, kind);
            counts[0] += counts[band];
        }
    }
    report.timestamp = ClockStamp();
    return report;
}

static std::string Attribute(const char* name, std::string_view value) {
    return std::string(" ") + name + "=\"" + XmlText(value) + "\"";
}

// One breakdown element of a band ("total" for the sums) in CW.
static std::string Figure(const char* element, std::string_view band, std::string_view type, long value) {
    // The label itself decides the mode, so it must be spelled as DynamicResultsXml passes it for
    // index 0.
    std::string mode = band == "total" ? "ALL" : "CW";
    return std::string("    <") + element + Attribute("band", band) + Attribute("mode", mode) +
           (type.empty() ? std::string() : Attribute("type", type)) + ">" + std::to_string(value) + "</" +
           element + ">\n";
}

static const char* KindName(MultiplierKind kind) {
    switch (kind) {
        case MultiplierKind::prefix: return "prefix";
        case MultiplierKind::country: return "country";
        case MultiplierKind::district: return "district";
    }
    return "";
}

std::string DynamicResultsXml(const ScoreReport& r) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<dynamicresults>\n";
    xml += "  <contest>OK-OM-DX</contest>\n";
    xml += "  <call>" + XmlText(r.call) + "</call>\n";
    // A category the station does not know is left out rather than sent empty: an empty
    // value is none of Cabrillo's.
    auto known = [](const char* name, std::string_view value) {
        return value.empty() ? std::string() : Attribute(name, value);
    };
    xml += "  <class" + known("ops", r.ops) + Attribute("mode", "CW") + known("power", r.power) +
           known("bands", r.bands) + known("transmitter", r.transmitter) + known("assisted", r.assisted) + "/>\n";
    xml += "  <score>" + std::to_string(r.totals.claimedScore) + "</score>\n";
    xml += "  <timestamp>" + r.timestamp + "</timestamp>\n";
    xml += std::string("  <soft>VARNO</soft>\n  <version>") + versionPlain + "</version>\n";
    xml += "  <breakdown>\n";
    for (int band = 0; band <= bandCount; ++band) {
        std::string label = band == 0 ? std::string("total") : StripChar(BandText(band), ' ');
        long qsos = band == 0 ? r.totals.totalQsos : r.totals.qsoCount[band];
        long points = band == 0 ? r.totals.totalPoints : r.totals.points[band];
        long mults = band == 0 ? r.totals.totalMultipliers : r.totals.multipliers[band];
        // The totals are written even at zero, but a band only once it has a contact or a
        // multiplier.
        if (band != 0 && qsos == 0 && mults == 0) continue;
        xml += Figure("qso", label, {}, qsos);
        xml += Figure("point", label, {}, points);
        for (MultiplierKind kind : r.kinds)
            xml += Figure("mult", label, KindName(kind), r.ofKind[static_cast<int>(kind)][band]);
    }
    xml += "  </breakdown>\n</dynamicresults>\n";
    return xml;
}

// ---- The poster thread ------------------------------------------------------------------------

namespace {
// The thread reads url, account and the times without the lock, which works because they are
// written only while no thread runs. `running` belongs to the foreground. `stop` is atomic because
// it is handed to HttpPost while the lock is not held.
struct Poster {
    std::mutex lock;
    std::condition_variable wake;
    std::string url;
    ScoreAccount account;
    int periodMs = 0;
    int timeoutSeconds = 0;
    std::string pending;  // the document waiting to go; empty: none
    std::atomic<bool> stop{false};
    ScorePostState state;
    std::thread thread;
    bool running = false;
};
Poster poster;
ScoreReport lastNoted;  // the foreground's: the figures last handed over
}  // namespace

// The tallies' own figures, compared before anything is computed: most calls (one before
// every key wait) find them as they were.
struct TallyPrint {
    uint16_t qsos[bandCount + 1] = {};
    int32_t points[bandCount + 1] = {};
    uint16_t multipliers[bandCount + 1] = {};
    bool operator==(const TallyPrint&) const = default;
};
static TallyPrint lastPrint;

// NoteScore sees no change in a figure left out here, so a new tally figure that should lead to a
// post needs a place in TallyPrint too.
static TallyPrint PrintOf(const ScoreTally& tally) {
    TallyPrint print;
    for (int band = 0; band <= bandCount; ++band) {
        print.qsos[band] = tally.band[band].qsoCount;
        print.points[band] = tally.band[band].points;
        print.multipliers[band] = tally.band[band].multiplierCount;
    }
    return print;
}

// `state` comes in as the earlier result, so the counters run on. A refusal with status 401 gives
// POST 401, sets the warning and raises `tried` and `serial` but not `posted`.
static ScorePostState StateAfter(const HttpPostResult& result, ScorePostState state) {
    state.warning = result.outcome != HttpPostResult::Outcome::accepted;
    switch (result.outcome) {
        case HttpPostResult::Outcome::accepted: state.text = "POST OK"; ++state.posted; break;
        case HttpPostResult::Outcome::refused: state.text = "POST " + std::to_string(result.status); break;
        case HttpPostResult::Outcome::noAnswer: state.text = "POST TIMEOUT"; break;
        case HttpPostResult::Outcome::noNetwork: state.text = "POST NO NET"; break;
        case HttpPostResult::Outcome::notBuilt: state.text = "POST OFF"; break;
        case HttpPostResult::Outcome::stopped: break;
    }
    ++state.tried;
    ++state.serial;
    return state;
}

static void RunPoster() {
    using Clock = std::chrono::steady_clock;
    // A steady clock keeps the period right when the system time is set. Starting at now lets the
    // first document go without a wait.
    Clock::time_point nextAllowed = Clock::now();
    std::unique_lock<std::mutex> hold(poster.lock);
    while (!poster.stop) {
        if (poster.pending.empty()) {
            poster.wake.wait(hold, [] { return poster.stop || !poster.pending.empty(); });
            continue;
        }
        if (Clock::now() < nextAllowed) {
            // Only a stop ends this wait early: a newer document just replaces the waiting one and
            // goes when the period is over.
            poster.wake.wait_until(hold, nextAllowed, [] { return poster.stop.load(); });
            continue;
        }
        std::string document;
        // Taking the document empties `pending`, so anything found there after the post is newer.
        // The lock is released for the post, which can last until the time-out, so that NoteScore
        // is not held up.
        document.swap(poster.pending);
        hold.unlock();
        HttpPostResult result = HttpPost(poster.url, poster.account.user, poster.account.password, document,
                                         poster.timeoutSeconds, poster.stop);
        // The period runs from the end of the post: with 120 s, one that starts at 0 s and takes 5
        // s puts the next at 125 s at the earliest.
        nextAllowed = Clock::now() + std::chrono::milliseconds(poster.periodMs);
        hold.lock();
        if (result.outcome == HttpPostResult::Outcome::stopped) break;
        // A score the board did not take goes again after the period, unless a newer one
        // is waiting: the last contact of a run must not be lost to one failed post.
        if (result.outcome != HttpPostResult::Outcome::accepted && poster.pending.empty())
            poster.pending = std::move(document);
        poster.state = StateAfter(result, poster.state);
        // The new state is in place before the news goes out, so a reader woken by it finds this
        // result and need not wait for the lock.
        hold.unlock();
        PostNews();
        hold.lock();
    }
}

void StartScorePosting(const std::string& url, const ScoreAccount& account) {
    // Assigning to a std::thread that is still joinable ends the program, and the old thread reads
    // the fields set below, so it has to be gone first.
    StopScorePosting();
    poster.url = url;
    poster.account = account;
    poster.periodMs = scorePostPeriodMs;
    poster.timeoutSeconds = scorePostTimeoutSeconds;
    poster.pending.clear();
    // An earlier stop leaves this true, and the new thread would then end at once.
    poster.stop = false;
    poster.state = ScorePostState{};
    // The score as the run starts is what the board is taken to know: the first post goes
    // at the first change.
    lastNoted = CurrentScoreReport();
    lastPrint = PrintOf(score);
    poster.thread = std::thread(RunPoster);
    poster.running = true;
}

void StopScorePosting() {
    if (!poster.running) return;
    {
        std::lock_guard<std::mutex> hold(poster.lock);
        // Although the flag is atomic, it is set under the lock: otherwise it could change between
        // the thread's test and its sleep, and the wake-up would be lost.
        poster.stop = true;
    }
    poster.wake.notify_one();
    // The lock is already released here, since the thread needs it to finish. A document still
    // waiting is not sent.
    poster.thread.join();
    poster.running = false;
    poster.account = ScoreAccount{};
}

bool ScorePostingOn() { return poster.running; }

void NoteScore() {
    if (!poster.running) return;
    TallyPrint print = PrintOf(score);
    if (print == lastPrint) return;
    // Stored before the full comparison, so the same tallies are not worked through again. A
    // change elsewhere, such as in the station's call, is picked up only when the tallies next
    // change.
    lastPrint = print;
    ScoreReport report = CurrentScoreReport();
    if (report.SameFigures(lastNoted)) return;
    std::string document = DynamicResultsXml(report);
    lastNoted = std::move(report);
    {
        std::lock_guard<std::mutex> hold(poster.lock);
        // Replaces a document not yet taken: three contacts during one wait make one post, with
        // the newest score.
        poster.pending = std::move(document);
    }
    poster.wake.notify_one();
}

ScorePostState ReadScorePostState() {
    // The thread may be writing the text at this moment, so the copy is made under the lock.
    std::lock_guard<std::mutex> hold(poster.lock);
    return poster.state;
}
