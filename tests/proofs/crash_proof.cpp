// The crash proof: the real binary through a scripted session of contacts, killed with
// SIGKILL at random moments: right after the Enter that completes a contact, in the middle
// of typing, and inside the quit rewrite (aimed there by the slow_rewrite shim, which holds
// up every write, sync and rename of a temporary file). After every kill the files are
// read: the log is whole records only, holds every contact the screen had shown as logged,
// each at its number and as typed; the setup is whole; a restart clears what a killed
// rewrite left. Prints its figures; exits 1 at the first broken promise.
//
// Usage: proof_crash VARNO_BINARY SHIM_LIBRARY PREFIX_FILE [CONTACTS [KILLS [SEED]]]
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "log/qso_log.h"
#include "proofs/tmux_session.h"

namespace fs = std::filesystem;

namespace {

struct Contact {
    std::string call;
    std::string nrr;  // as the log keeps it: at least 3 digits
};

// A broken promise: thrown to main, so that the tmux server goes with the session.
struct ProofBroken {
    std::string what;
};

[[noreturn]] void Broken(const std::string& what) { throw ProofBroken{what}; }

// Contact i (from 0): a call of its own (no dupes), a number received.
Contact ContactNumber(int i) {
    static const char* const prefixes[] = {"DL", "OK", "K", "W", "OM", "DJ"};
    std::string letters;
    for (int n = i; letters.size() < 3; n /= 26) letters += static_cast<char>('A' + n % 26);
    std::string call = std::string(prefixes[i % 6]) + std::to_string(i % 10) + letters;
    std::string nrr = std::to_string(i % 997 + 1);
    while (nrr.size() < 3) nrr.insert(0, "0");
    return {call, nrr};
}

std::string Typed(const Contact& contact) { return contact.call + "\r\r\r" + contact.nrr + "\r"; }

struct Figures {
    int kills = 0, afterEnter = 0, whileTyping = 0, inRewrite = 0, quits = 0, restarts = 0;
    int typed = 0, leftovers = 0;
};

class CrashProof {
public:
    CrashProof(std::string binary, std::string shim, const fs::path& directory, unsigned seed)
        : binary_(std::move(binary)), shim_(std::move(shim)), directory_(directory), tmux_(directory.string()),
          random_(seed) {}

    // The log on the disk against the contacts: whole records, every logged one there.
    void CheckFiles(const char* after) {
        std::string log = FileBytes(directory_ / "TEST.LOG");
        if (log.size() % qsoRecordSize != 0)
            Broken(std::string("a torn record after ") + after + ": " + std::to_string(log.size()) + " bytes");
        int onDisk = static_cast<int>(log.size() / qsoRecordSize);
        if (onDisk < logged_)
            Broken(std::string("after ") + after + " the log holds " + std::to_string(onDisk) + " records, but " +
                   std::to_string(logged_) + " contacts had been shown as logged");
        if (onDisk > static_cast<int>(contacts_.size())) Broken("the log holds contacts that were never typed");
        for (int k = 0; k < onDisk; ++k) {
            QsoRecord record;
            std::memcpy(&record, log.data() + k * qsoRecordSize, qsoRecordSize);
            const Contact& contact = contacts_[static_cast<size_t>(k)];
            if (record.call != contact.call || record.nrr != contact.nrr || record.number != NumberText(k + 1))
                Broken("record " + std::to_string(k + 1) + " is " + record.call.Text() + "/" + record.nrr.Text() +
                       ", typed as " + contact.call + "/" + contact.nrr);
        }
        std::string setup = FileBytes(directory_ / "TEST.PAR");
        if (std::count(setup.begin(), setup.end(), '\n') != 21) Broken(std::string("a torn setup after ") + after);
        contacts_.resize(static_cast<size_t>(onDisk));  // the ones typed but never logged are gone
        logged_ = onDisk;
    }

    void StartProgram() {
        tmux_.Start("cd '" + directory_.string() + "' && env TERM=xterm-256color LD_PRELOAD='" + shim_ +
                    "' ASAN_OPTIONS=verify_asan_link_order=0 '" + binary_ + "' --tone none TEST");
        ++figures_.restarts;
        if (!WaitForLogged(logged_)) Broken("the program did not come up with " + std::to_string(logged_) + " contacts");
        for (const auto& entry : fs::directory_iterator(directory_))
            if (entry.path().string().ends_with(".tmp~")) Broken("a temporary file survived the start: " + entry.path().string());
        pid_ = tmux_.PanePid();
    }

    bool WaitForLogged(int count, int ms = 10'000) {
        for (int waited = 0; waited < ms; waited += 5) {
            if (ShownQsoCount(tmux_.Screen()) == count) return true;
            SleepMs(5);
        }
        return false;
    }

    void Kill() {
        kill(pid_, SIGKILL);
        for (int waited = 0; tmux_.EndStatus().empty() && waited < 5000; waited += 5) SleepMs(5);
        ++figures_.kills;
    }

    // Types `count` new contacts, waiting until the screen shows each logged but the last.
    void TypeContacts(int count) {
        for (int i = 0; i < count; ++i) {
            Contact contact = ContactNumber(figures_.typed++);
            contacts_.push_back(contact);
            tmux_.Send(Typed(contact));
            if (i + 1 < count) {
                if (!WaitForLogged(static_cast<int>(contacts_.size())))
                    Broken("contact " + std::to_string(contacts_.size()) + " was not shown as logged");
                logged_ = static_cast<int>(contacts_.size());
            }
        }
    }

    void Round() {
        StartProgram();
        std::uniform_int_distribution<int> batch(4, 14), kind(0, 9), pause(0, 150);
        TypeContacts(batch(random_));
        int how = kind(random_);
        if (how < 4) {  // right after the Enter of the last contact
            Kill();
            ++figures_.afterEnter;
            CheckFiles("a kill right after Enter");
        } else if (how < 6) {  // somewhere while the last contact is being handled
            SleepMs(pause(random_) / 10);
            Kill();
            ++figures_.whileTyping;
            CheckFiles("a kill while typing");
        } else {  // inside the quit rewrite
            if (!WaitForLogged(static_cast<int>(contacts_.size()))) Broken("the last contact was not shown as logged");
            logged_ = static_cast<int>(contacts_.size());
            tmux_.Send("\x1bxY");
            if (!WaitForTemporaryFile()) {
                ++figures_.quits;  // the quit ended before a kill could land
                CheckFiles("an orderly quit");
                return;
            }
            SleepMs(pause(random_));
            if (!tmux_.EndStatus().empty()) {
                ++figures_.quits;
                CheckFiles("an orderly quit");
                return;
            }
            Kill();
            ++figures_.inRewrite;
            bool left = false;
            for (const auto& entry : fs::directory_iterator(directory_)) left |= entry.path().string().ends_with(".tmp~");
            figures_.leftovers += left;
            CheckFiles("a kill inside the quit rewrite");
        }
    }

    bool WaitForTemporaryFile() {
        for (int waited = 0; waited < 20'000; ++waited) {
            for (const auto& entry : fs::directory_iterator(directory_))
                if (entry.path().string().ends_with(".tmp~")) return true;
            if (!tmux_.EndStatus().empty()) return false;
            usleep(100);
        }
        return false;
    }

    const Figures& figures() const { return figures_; }
    int logged() const { return logged_; }

private:
    std::string binary_, shim_;
    fs::path directory_;
    TmuxSession tmux_;
    std::mt19937 random_;
    std::vector<Contact> contacts_;  // typed, in number order
    int logged_ = 0;                 // contacts the screen has shown as logged
    pid_t pid_ = 0;
    Figures figures_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: proof_crash VARNO_BINARY SHIM_LIBRARY PREFIX_FILE [CONTACTS [KILLS [SEED]]]\n");
        return 2;
    }
    int wantedContacts = argc > 4 ? std::atoi(argv[4]) : 500;
    int wantedKills = argc > 5 ? std::atoi(argv[5]) : 50;
    unsigned seed = argc > 6 ? static_cast<unsigned>(std::atol(argv[6])) : std::random_device{}();
    fs::path directory = fs::temp_directory_path() / ("varno-crash-proof-" + std::to_string(getpid()));
    PrepareContestDirectory(directory, argv[3]);
    std::printf("Crash proof, seed %u: at least %d contacts and %d kills\n", seed, wantedContacts, wantedKills);
    auto started = std::chrono::steady_clock::now();
    try {
        CrashProof proof(fs::absolute(argv[1]).string(), fs::absolute(argv[2]).string(), directory, seed);
        while (proof.logged() < wantedContacts || proof.figures().kills < wantedKills) proof.Round();
        const Figures& f = proof.figures();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("%d contacts typed, %d logged and all on the disk after %d starts (%d killed before the "
                    "screen showed them logged)\n",
                    f.typed, proof.logged(), f.restarts, f.typed - proof.logged());
        std::printf("%d kills: %d right after Enter, %d while typing, %d inside the quit rewrite "
                    "(%d left a temporary file, cleared at the next start); %d quits ended first\n",
                    f.kills, f.afterEnter, f.whileTyping, f.inRewrite, f.leftovers, f.quits);
        std::printf("no record torn, no logged contact lost; %.0f s\n", seconds);
    } catch (const ProofBroken& broken) {
        std::fprintf(stderr, "CRASH PROOF FAILED: %s\n(the files are in %s)\n", broken.what.c_str(),
                     directory.c_str());
        return 1;
    }
    fs::remove_all(directory);
    return 0;
}
