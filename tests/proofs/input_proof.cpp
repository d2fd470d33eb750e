// The terminal-input proof: for a minute, random bytes and escape sequences go to the real
// binary's terminal (through tmux): keys and key sequences of every kind, escape strings
// (OSC, DCS, APC, PM, SOS) with any payload, mouse reports, 8-bit CSI, bracketed pastes of
// prose with line ends, lone Escs. No key of the stream completes a contact or quits (Enter,
// Ctrl-Enter, "+", Alt-X, in whatever form, the 8-bit CSI forms among them; nor Ctrl-S,
// whose prompt ends only with Enter); strings, mouse reports and pastes hold anything at all.
// So the program must stay up (no crash), must end at once on SIGTERM afterwards (no hang),
// and must have logged nothing: the log on the disk holds the same 20 whole contacts, each
// at its place, all the time. The keys may move the entry line onto a contact and change
// it; a changed contact is written as soon as the entry line leaves it, so the log that the
// orderly end writes on SIGTERM differs from the one on the disk just before in one contact
// at most, the one the entry line stood on. Prints its figures; exits 1 when a promise is
// broken, showing the last things typed.
//
// Usage: proof_input VARNO_BINARY PREFIX_FILE [SECONDS [SEED [--plain]]]
//   --plain leaves out escape strings, mouse reports, 8-bit CSI and pastes.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "log/qso_log.h"
#include "platform/key_decoder.h"
#include "platform/keys.h"
#include "proofs/tmux_session.h"

namespace fs = std::filesystem;

namespace {

std::string Shown(const std::string& bytes) {
    std::string text;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            text += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            text += hex;
        }
    }
    return text.size() > 160 ? text.substr(0, 160) + "..." : text;
}

class InputStream {
public:
    InputStream(unsigned seed, bool plain) : random_(seed), plain_(plain) {}

    // The next thing typed, and its kind.
    std::pair<std::string, std::string> Next() {
        static const char* const kinds[] = {"bytes", "letters", "csi", "ss3", "lone esc", "csi 8-bit",
                                            "string", "x10 mouse", "sgr mouse", "paste"};
        for (;;) {
            int kind = Pick(plain_ ? 5 : 10);
            std::string bytes;
            switch (kind) {
                case 0: bytes = PlainBytes(); break;
                case 1: bytes = Utf8Letters(); break;
                case 2: bytes = "\x1b[" + CsiTail(); break;
                case 3: bytes = std::string("\x1bO") + static_cast<char>(0x40 + Pick(0x3F)); break;
                case 4: bytes = "\x1b"; break;
                case 5: bytes = "\x9b" + CsiTail(); break;
                case 6: bytes = EscapeString(); break;
                case 7: bytes = std::string("\x1b[M") + Any(0x20, 0xFF) + Any(0x20, 0xFF) + Any(0x20, 0xFF); break;
                case 8:
                    bytes = "\x1b[<" + std::to_string(Pick(128)) + ";" + std::to_string(Pick(300)) + ";" +
                            std::to_string(Pick(100)) + (Pick(2) ? "M" : "m");
                    break;
                case 9: bytes = "\x1b[200~" + Prose(Pick(5) == 0 ? 5000 : 400) + "\x1b[201~"; break;
            }
            if (kind == 9 && Pick(4) != 0) continue;  // pastes are rarer than keys
            // Keys are typed as keys: one that completes a contact or quits is left out,
            // whichever sequence gives it (the keypad's Enter, a kitty or modifyOtherKeys
            // form of "+", the same in 8-bit CSI). Strings, mouse reports and pastes are no
            // keys.
            if ((kind <= 3 || kind == 5) && CompletesOrQuits(bytes)) continue;
            return {bytes, kinds[kind]};
        }
    }

private:
    // The keys the program's decoder makes of a key item: Enter, Ctrl-Enter, "+", Ctrl-S
    // (its prompt ends only with Enter) or Alt-X among them?
    static bool CompletesOrQuits(const std::string& bytes) {
        KeyDecoder decoder;
        std::string keys;
        FeedKeyBytes(decoder, bytes, 0, keys);
        FlushKeyDecoder(decoder, escapeWaitMicros * 4, keys);
        for (size_t i = 0; i < keys.size(); ++i) {
            unsigned char key = static_cast<unsigned char>(keys[i]);
            if (key == 0) {
                if (++i < keys.size() && static_cast<unsigned char>(keys[i]) == keyAltX >> 8) return true;
            } else if (key == keyEnter || key == keyCtrlEnter || key == '+' || key == keyCtrlS) {
                return true;
            }
        }
        return false;
    }

    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    char Any(int low, int high) { return static_cast<char>(std::uniform_int_distribution<int>(low, high)(random_)); }

    // What a contact can be completed with, Esc (only as a sequence's start) and Ctrl-S.
    static bool Kept(unsigned char c) { return c != '\r' && c != '\n' && c != '+' && c != 0x1B && c != 0x13; }

    std::string PlainBytes() {
        std::string bytes;
        int count = 1 + Pick(30);
        while (static_cast<int>(bytes.size()) < count) {
            // Mostly what a keyboard types, now and then any byte at all.
            char c = Pick(4) == 0 ? Any(0, 0xFF) : Any(0x20, 0x7E);
            if (Kept(static_cast<unsigned char>(c)) && (static_cast<unsigned char>(c) != 0x9B || !plain_)) bytes += c;
        }
        return bytes;
    }

    std::string Utf8Letters() {
        static const char* const letters[] = {"\xC5\xBD", "\xC5\xA4", "\xC3\xA9", "\xC3\x9F", "\xE2\x82\xAC", "\xC4\x8C",
                                              "\xF0\x9F\x98\x80", "\xC3\xBF", "\xD0\x96"};
        std::string bytes;
        for (int i = 0, n = 1 + Pick(6); i < n; ++i) bytes += letters[Pick(9)];
        return bytes;
    }

    std::string CsiTail() {
        std::string tail;
        static const std::string parameterBytes = "0123456789;:<=>?";
        for (int i = 0, n = Pick(8); i < n; ++i) tail += parameterBytes[static_cast<size_t>(Pick(16))];
        // An intermediate byte, never "+": after a broken UTF-8 character an 8-bit CSI's
        // 9Bh is that character's continuation, and its tail is typed as keys.
        if (Pick(5) == 0) {
            char intermediate = Any(0x20, 0x2F);
            tail += intermediate == '+' ? ' ' : intermediate;
        }
        return tail + Any(0x40, 0x7E);
    }

    std::string EscapeString() {
        static const char* const openers[] = {"\x1b]", "\x1bP", "\x1b_", "\x1b^", "\x1bX"};
        std::string bytes = openers[Pick(5)];
        for (int i = 0, n = Pick(300); i < n; ++i) bytes += Pick(10) == 0 ? "\r+\n"[Pick(3)] : Any(0x20, 0x7E);
        int end = Pick(20);
        if (end < 9) return bytes + "\x07";
        if (end < 19) return bytes + "\x1b\\";
        return bytes;  // never ended: the decoder's bound must end it
    }

    std::string Prose(int length) {
        static const char* const words[] = {"the", "contest", "OK1ABC", "599", "test", "CQ", "+", "de", "73",
                                            "DL1XYZ", "QRZ?", "band", "20m", "001", "\r", "\n", "\r\n"};
        std::string text;
        while (static_cast<int>(text.size()) < length) text += std::string(words[Pick(17)]) + " ";
        return text;
    }

    std::mt19937 random_;
    bool plain_;
};

// What is wrong with a log file of the 20 contacts: another size, or a record that is not
// whole at its place (its number, its mode); empty when nothing is.
std::string LogProblem(const std::string& bytes) {
    if (bytes.size() != 20 * sizeof(QsoRecord))
        return "the log holds " + std::to_string(bytes.size()) + " bytes, not 20 contacts: something was logged";
    for (int n = 1; n <= 20; ++n) {
        QsoRecord record;
        std::memcpy(&record, bytes.data() + static_cast<size_t>(n - 1) * sizeof record, sizeof record);
        if (record.number != FreshRecord(n).number.View() || record.mode != "CW")
            return "record " + std::to_string(n) + " of the log is torn";
    }
    return {};
}

// The contacts whose fields the operator types (call, reports, number received, time, date,
// band) differ between two logs of 20.
int ContactsThatDiffer(const std::string& a, const std::string& b) {
    int differ = 0;
    for (int n = 1; n <= 20; ++n) {
        QsoRecord x, y;
        std::memcpy(&x, a.data() + static_cast<size_t>(n - 1) * sizeof x, sizeof x);
        std::memcpy(&y, b.data() + static_cast<size_t>(n - 1) * sizeof y, sizeof y);
        differ += x.call != y.call.View() || x.rstSent != y.rstSent.View() || x.rstRcvd != y.rstRcvd.View() ||
                  x.nrr != y.nrr.View() || x.time != y.time.View() || x.date != y.date.View() ||
                  x.band != y.band.View();
    }
    return differ;
}

// A broken promise: thrown to main, so that the tmux server goes with the session.
struct ProofBroken {
    std::string what;
};

[[noreturn]] void Broken(const std::string& what, const std::deque<std::string>& lastTyped) {
    std::string text = what + "\nThe last things typed, oldest first:\n";
    for (const std::string& typed : lastTyped) text += "  " + Shown(typed) + "\n";
    throw ProofBroken{text};
}

std::string LogOfTwenty() {
    std::string bytes;
    for (int n = 1; n <= 20; ++n) {
        QsoRecord record = FreshRecord(n);
        record.date.Set("080526");
        record.time.Set("1000");
        record.band.Set("20 ");
        record.call.Set("DL" + std::to_string(n) + "X");
        record.rstSent.Set("599");
        record.rstRcvd.Set("579");
        record.nrr.Set(std::to_string(100 + n));
        record.mode.Set("CW");
        record.points = 1;
        bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: proof_input VARNO_BINARY PREFIX_FILE [SECONDS [SEED [--plain]]]\n");
        return 2;
    }
    int seconds = argc > 3 ? std::atoi(argv[3]) : 60;
    unsigned seed = argc > 4 ? static_cast<unsigned>(std::atol(argv[4])) : std::random_device{}();
    bool plain = argc > 5 && std::string(argv[5]) == "--plain";
    fs::path directory = fs::temp_directory_path() / ("varno-input-proof-" + std::to_string(getpid()));
    PrepareContestDirectory(directory, argv[2]);
    std::ofstream(directory / "TEST.LOG", std::ios::binary) << LogOfTwenty();
    const std::string original = FileBytes(directory / "TEST.LOG");
    std::printf("Terminal-input proof, seed %u%s: %d s of random input\n", seed, plain ? " (plain)" : "", seconds);
    std::deque<std::string> lastTyped;
    std::map<std::string, int> counts;
    long bytesSent = 0;
    int corrected = 0;  // contacts the keys changed, as the end wrote them
    try {
        TmuxSession tmux(directory.string());
        tmux.Start("cd '" + directory.string() + "' && env TERM=xterm-256color '" +
                   fs::absolute(argv[1]).string() + "' --tone none TEST");
        for (int waited = 0; ShownQsoCount(tmux.Screen()) != 20; waited += 10) {
            if (waited > 10'000) Broken("the program did not come up with its 20 contacts", lastTyped);
            SleepMs(10);
        }
        pid_t pid = tmux.PanePid();
        InputStream stream(seed, plain);
        auto started = std::chrono::steady_clock::now();
        auto elapsed = [&] { return std::chrono::steady_clock::now() - started; };
        auto nextLook = std::chrono::seconds(2);
        while (elapsed() < std::chrono::seconds(seconds)) {
            auto [bytes, kind] = stream.Next();
            tmux.Send(bytes);
            if (kind == "lone esc") SleepMs(40);
            ++counts[kind];
            bytesSent += static_cast<long>(bytes.size());
            lastTyped.push_back(bytes);
            if (lastTyped.size() > 12) lastTyped.pop_front();
            if (elapsed() >= nextLook) {
                nextLook += std::chrono::seconds(2);
                if (std::string status = tmux.EndStatus(); !status.empty())
                    Broken("the program ended (" + status + ") while the input went on", lastTyped);
                if (std::string problem = LogProblem(FileBytes(directory / "TEST.LOG")); !problem.empty())
                    Broken(problem, lastTyped);
            }
        }
        SleepMs(500);  // what is still on its way
        if (std::string status = tmux.EndStatus(); !status.empty()) Broken("the program ended (" + status + ")", lastTyped);
        const std::string beforeEnd = FileBytes(directory / "TEST.LOG");
        if (std::string problem = LogProblem(beforeEnd); !problem.empty()) Broken(problem, lastTyped);
        kill(pid, SIGTERM);
        std::string status;
        for (int waited = 0; (status = tmux.EndStatus()).empty(); waited += 10) {
            if (waited > 10'000) Broken("the program did not end within 10 s of SIGTERM: it hangs", lastTyped);
            SleepMs(10);
        }
        if (status != "0") Broken("the program ended with " + status + " on SIGTERM", lastTyped);
        std::string after = FileBytes(directory / "TEST.LOG");
        if (std::string problem = LogProblem(after); !problem.empty()) Broken(problem + " after the end", lastTyped);
        if (int differ = ContactsThatDiffer(beforeEnd, after); differ > 1)
            Broken(std::to_string(differ) + " contacts changed on the screen were not on the disk before the end",
                   lastTyped);
        corrected = ContactsThatDiffer(original, after);
    } catch (const ProofBroken& broken) {
        std::fprintf(stderr, "INPUT PROOF FAILED: %s(the files are in %s)\n", broken.what.c_str(), directory.c_str());
        return 1;
    }
    long items = 0;
    for (const auto& [kind, count] : counts) items += count;
    std::printf("%ld items, %ld bytes typed:", items, bytesSent);
    for (const auto& [kind, count] : counts) std::printf(" %s %d,", kind.c_str(), count);
    std::printf("\nno crash, ended on SIGTERM at once, nothing logged (%d contacts changed by the keys, each on the disk once left)\n",
                corrected);
    fs::remove_all(directory);
    return 0;
}
