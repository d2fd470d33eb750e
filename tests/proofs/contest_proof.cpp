// The contest proof: the real binary in tmux, in two parts.
//
// Two programs on one contest: while the first runs, a second start is refused at once
// (exit status 1, the holder's pid named) and writes nothing; every contact typed into
// the first is on the disk after its quit. Done several times, the first program each
// time started afresh.
//
// SIGKILL inside a RULES change: a contest of an OK station with a district, with contacts
// that score differently by the two editions, has its edition changed back and forth by
// the RULES command under the slow_rewrite shim (every write, sync and rename of a file
// held up), and is killed at a random moment of the change, until that many kills have
// landed inside a change. After each kill a start and a
// quit give the log as a plain start scores it, and a start with UPD and a quit give it
// as scored from nothing by the edition the .RUL names: the two must be the same bytes,
// so that the log and the .RUL agree. Prints its figures; exits 1 at the first broken
// promise.
//
// Usage: proof_contest VARNO_BINARY SHIM_LIBRARY PREFIX_FILE [KILLS [SEED]]
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "log/qso_log.h"
#include "proofs/tmux_session.h"

namespace fs = std::filesystem;

namespace {

struct ProofBroken {
    std::string what;
};

[[noreturn]] void Broken(const std::string& what) { throw ProofBroken{what}; }

std::string Typed(const std::string& call, const std::string& nrr) { return call + "\r\r\r" + nrr + "\r"; }

bool WaitForCount(TmuxSession& tmux, int count, int ms = 15'000) {
    for (int waited = 0; waited < ms; waited += 5) {
        if (ShownQsoCount(tmux.Screen()) == count) return true;
        if (!tmux.EndStatus().empty()) return false;
        SleepMs(5);
    }
    return false;
}

std::string WaitForEnd(TmuxSession& tmux, int ms = 15'000) {
    for (int waited = 0; waited < ms && tmux.EndStatus().empty(); waited += 5) SleepMs(5);
    return tmux.EndStatus();
}

bool AnyTemporaryFile(const fs::path& directory) {
    for (const auto& entry : fs::directory_iterator(directory))
        if (entry.path().string().ends_with(".tmp~")) return true;
    return false;
}

std::string Command(const std::string& binary, const fs::path& directory, const std::string& shim,
                    const std::string& parameters) {
    return "cd '" + directory.string() + "' && env TERM=xterm-256color " +
           (shim.empty() ? std::string() : "LD_PRELOAD='" + shim + "' ") + "ASAN_OPTIONS=verify_asan_link_order=0 '" +
           binary + "' --tone none " + parameters;
}

// Starts, waits for the log of `count` contacts on the screen, quits with Alt-X.
void StartAndQuit(TmuxSession& tmux, const std::string& command, int count, const char* what) {
    tmux.Start(command);
    if (!WaitForCount(tmux, count))
        Broken(std::string(what) + ": the program did not come up with " + std::to_string(count) + " contacts:\n" +
               tmux.History());
    tmux.Send("\x1bxY");
    std::string status = WaitForEnd(tmux);
    if (status != "0") Broken(std::string(what) + ": the quit ended with status '" + status + "'");
}

struct Figures {
    int secondStarts = 0, contacts = 0;
    int kills = 0, insideChange = 0, beforeChange = 0, afterChange = 0;
};

// Part one: a second program on a held contest.
void TwoPrograms(const std::string& binary, const fs::path& directory, int rounds, Figures& figures) {
    TmuxSession first(directory.string(), "first"), second(directory.string(), "second");
    int logged = 0;
    for (int round = 0; round < rounds; ++round) {
        first.Start(Command(binary, directory, "", "TEST"));
        if (!WaitForCount(first, logged)) Broken("the first program did not come up:\n" + first.History());
        pid_t holder = first.PanePid();
        std::string logBefore = FileBytes(directory / "TEST.LOG");
        second.Start(Command(binary, directory, "", "TEST"));
        std::string status = WaitForEnd(second);
        if (status != "1") Broken("the second program on the contest ended with status '" + status + "'");
        std::string said = second.History();
        std::string joined;
        for (char c : said)
            if (c != '\n') joined += c;
        if (joined.find("in use by another program (pid " + std::to_string(holder) + ")") == std::string::npos)
            Broken("the refusal does not name the holder " + std::to_string(holder) + ":\n" + said);
        if (FileBytes(directory / "TEST.LOG") != logBefore) Broken("the refused program changed the log");
        ++figures.secondStarts;
        for (int i = 0; i < 3; ++i) {
            ++logged;
            first.Send(Typed("DL" + std::to_string(logged % 10) + "X" + static_cast<char>('A' + logged % 26), "5"));
            if (!WaitForCount(first, logged)) Broken("contact " + std::to_string(logged) + " was not shown logged");
        }
        first.Send("\x1bxY");
        if (WaitForEnd(first) != "0") Broken("the first program's quit failed");
        size_t records = FileBytes(directory / "TEST.LOG").size() / qsoRecordSize;
        if (records != static_cast<size_t>(logged))
            Broken("the log holds " + std::to_string(records) + " records, " + std::to_string(logged) + " were typed");
    }
    figures.contacts = logged;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

// Part two: SIGKILL inside RULES changes.
void KillsInRulesChanges(const std::string& binary, const std::string& shim, const fs::path& directory, int kills,
                         std::mt19937& random, Figures& figures) {
    TmuxSession tmux(directory.string(), "rules");
    const int count = figures.contacts;
    std::uniform_int_distribution<int> pause(0, 150);
    while (figures.insideChange < kills) {
        if (figures.kills >= 5 * kills) Broken("the kills do not land inside the change");
        tmux.Start(Command(binary, directory, shim, "TEST"));
        if (!WaitForCount(tmux, count)) Broken("the program did not come up for the change:\n" + tmux.History());
        pid_t pid = tmux.PanePid();
        bool to2024 = FirstLine(FileBytes(directory / "TEST.RUL")) != "2024";
        std::string rulBefore = FileBytes(directory / "TEST.RUL");
        tmux.Send("RULES\r");
        if (!tmux.WaitFor("2. CLASSIC")) Broken("no rules menu:\n" + tmux.Screen());
        tmux.Send(to2024 ? "1\r" : "2\r");
        // Aimed at the change: its first temporary file, then a random moment after it.
        for (int waited = 0; waited < 20'000 && !AnyTemporaryFile(directory) && tmux.EndStatus().empty(); ++waited)
            usleep(100);
        SleepMs(pause(random));
        bool said = tmux.Screen().find("LOG RE-SCORED") != std::string::npos;
        kill(pid, SIGKILL);
        WaitForEnd(tmux);
        ++figures.kills;
        // Inside the change: a file of it in flight, or the .RUL still carrying its mark.
        std::string rulAfter = FileBytes(directory / "TEST.RUL");
        bool inside = AnyTemporaryFile(directory) || rulAfter.find("RESCORE") != std::string::npos;
        if (inside && !said)
            ++figures.insideChange;
        else if (said || rulAfter != rulBefore)
            ++figures.afterChange;
        else
            ++figures.beforeChange;
        StartAndQuit(tmux, Command(binary, directory, "", "TEST"), count, "the start after the kill");
        std::string plain = FileBytes(directory / "TEST.LOG"), plainRul = FirstLine(FileBytes(directory / "TEST.RUL"));
        StartAndQuit(tmux, Command(binary, directory, "", "TEST UPD"), count, "the start with UPD");
        std::string rescored = FileBytes(directory / "TEST.LOG");
        if (plain.size() != static_cast<size_t>(count) * qsoRecordSize)
            Broken("kill " + std::to_string(figures.kills) + ": the log holds " + std::to_string(plain.size()) + " bytes");
        if (plain != rescored)
            Broken("kill " + std::to_string(figures.kills) + ": the log's points are not those of the edition " +
                   plainRul + " that the .RUL names");
        if (FirstLine(FileBytes(directory / "TEST.RUL")) != plainRul) Broken("UPD changed the edition");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: proof_contest VARNO_BINARY SHIM_LIBRARY PREFIX_FILE [KILLS [SEED]]\n");
        return 2;
    }
    int wantedKills = argc > 4 ? std::atoi(argv[4]) : 20;
    unsigned seed = argc > 5 ? static_cast<unsigned>(std::atol(argv[5])) : std::random_device{}();
    fs::path directory = fs::temp_directory_path() / ("varno-contest-proof-" + std::to_string(getpid()));
    PrepareContestDirectory(directory, argv[3]);
    {
        // An OK station with an OK district: the 2024 rules can be chosen.
        std::ofstream setup(directory / "TEST.PAR", std::ios::binary);
        setup << "OK1XYZ\r\n\r\nAPA\r\nJAN NOVAK\r\nHOME\r\nHILL\r\nSINGLE-OP\r\n890\r\n";
        for (int n = 1; n <= 12; ++n) setup << "M" << n << "\r\n";
        setup << "0\r\n";
    }
    std::printf("Contest proof, seed %u: two programs on one contest, %d kills inside RULES changes\n", seed,
                wantedKills);
    auto started = std::chrono::steady_clock::now();
    std::mt19937 random(seed);
    Figures figures;
    try {
        std::string binary = fs::absolute(argv[1]).string(), shim = fs::absolute(argv[2]).string();
        TwoPrograms(binary, directory, 4, figures);
        std::printf("%d second starts refused naming the holder, nothing written; %d contacts of the first all "
                    "on the disk\n",
                    figures.secondStarts, figures.contacts);
        KillsInRulesChanges(binary, shim, directory, wantedKills, random, figures);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("%d kills of a RULES change: %d inside it, %d before it began, %d after it ended; after every "
                    "one the log's points were those of the edition its .RUL names; %.0f s\n",
                    figures.kills, figures.insideChange, figures.beforeChange, figures.afterChange, seconds);
    } catch (const ProofBroken& broken) {
        std::fprintf(stderr, "CONTEST PROOF FAILED: %s\n(the files are in %s)\n", broken.what.c_str(),
                     directory.c_str());
        return 1;
    }
    fs::remove_all(directory);
    return 0;
}
