// A Morse decoder for the end-to-end tests that is not the program's own: the recording
// line's file (lines "SECONDS KEY AUX") is fed to libcw's receiver, mark by mark, and the
// text it hears is printed on one line.
//
// Usage: morse_decode [WPM] < KEYLOG   (without WPM, the speed of the shortest mark)
#include <libcw.h>
#include <sys/time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

static timeval AtSeconds(double seconds) {
    timeval at{};
    at.tv_sec = static_cast<time_t>(seconds);
    at.tv_usec = static_cast<suseconds_t>((seconds - static_cast<double>(at.tv_sec)) * 1e6 + 0.5);
    if (at.tv_usec >= 1000000) {
        at.tv_sec += 1;
        at.tv_usec -= 1000000;
    }
    return at;
}

// Takes the character the receiver has completed by `at`, if any.
static void Poll(double at, std::string& text) {
    timeval when = AtSeconds(at);
    char c = 0;
    bool endOfWord = false, error = false;
    if (cw_receive_character(&when, &c, &endOfWord, &error) != CW_SUCCESS) return;
    text += c;
    if (endOfWord) text += ' ';
    cw_clear_receive_buffer();
}

struct Change {
    double seconds;
    int key;
};

int main(int argc, char** argv) {
    std::vector<Change> changes;
    char line[128];
    double shortest = 1e9;
    while (std::fgets(line, sizeof line, stdin)) {
        double seconds = 0;
        int down = 0, aux = 0;
        if (line[0] == '#' || std::sscanf(line, "%lf %d %d", &seconds, &down, &aux) != 3) continue;
        if (!changes.empty() && changes.back().key == down) continue;
        if (!down && !changes.empty()) shortest = std::min(shortest, seconds - changes.back().seconds);
        changes.push_back({seconds, down});
    }
    // PARIS: a dot lasts 1.2 / WPM seconds.
    int wpm = argc > 1 ? std::atoi(argv[1]) : static_cast<int>(1.2 / shortest + 0.5);
    cw_disable_adaptive_receive();
    cw_set_receive_speed(std::clamp(wpm, CW_SPEED_MIN, CW_SPEED_MAX));
    std::string text;
    int key = 0;
    double last = 0;
    for (const Change& change : changes) {
        double seconds = change.seconds;
        int down = change.key;
        last = seconds;
        if (down == key) continue;
        timeval at = AtSeconds(seconds);
        if (down) {
            Poll(seconds, text);
            cw_start_receive_tone(&at);
        } else {
            cw_end_receive_tone(&at);
        }
        key = down;
    }
    Poll(last + 0.5, text);  // the last character, after a gap long enough for a word
    Poll(last + 1.0, text);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    std::printf("%s\n", text.c_str());
    return 0;
}
