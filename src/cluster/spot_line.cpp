// The spot-line reader: fields split on blanks, the frequency as decimal kHz read exactly
// (no floating point: 14025.05 kHz must be 14025050 Hz, not 14025049).
#include "cluster/spot_line.h"

#include <cctype>
#include <vector>

// Turns one line of node text into a Spot, or into a verdict naming what disqualified it.
// ParseSpotLine has FieldsOf cut the line into views of the caller's text, then takes spotter,
// frequency and call from the front and looks for the time from the back. The helpers each judge a
// single field and keep no state between calls. The Spot is written only after the last check has
// passed, so a refused line leaves the caller's object untouched.
static std::vector<std::string_view> FieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

static bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts matter: toupper on a negative char, as an 8-bit byte can be, is undefined.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Decimal kHz ("14025", "14025.05", "7018.2") to Hz; false for anything else. At most 3
// decimals are meaningful (1 Hz); more digits are refused as garbage.
static bool ReadKhz(std::string_view text, uint64_t& hz) {
    uint64_t whole = 0, fraction = 0;
    size_t i = 0, wholeDigits = 0, fractionDigits = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++wholeDigits) {
        // Nine digits at most keep whole * 1000 + fraction far inside 64 bits, so no input can
        // wrap round to a plausible frequency.
        if (wholeDigits >= 9) return false;
        whole = whole * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    if (wholeDigits == 0) return false;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
             ++i, ++fractionDigits) {
            if (fractionDigits >= 3) return false;
            fraction = fraction * 10 + static_cast<uint64_t>(text[i] - '0');
        }
    }
    if (i != text.size()) return false;
    // Scales the fraction to Hz by the digits read: "14025.05" gives 5 from two digits, one pass
    // makes it 50, hence 14025050. Without a fraction it stays 0.
    for (size_t d = fractionDigits; d < 3; ++d) fraction *= 10;
    hz = whole * 1000 + fraction;
    return true;
}

// "2259Z" to minutes after midnight; -1 when the field is no such time.
static int TimeOfField(std::string_view field) {
    if (field.size() != 5 || (field[4] != 'Z' && field[4] != 'z')) return -1;
    for (size_t i = 0; i < 4; ++i)
        if (!std::isdigit(static_cast<unsigned char>(field[i]))) return -1;
    int hours = (field[0] - '0') * 10 + (field[1] - '0');
    int minutes = (field[2] - '0') * 10 + (field[3] - '0');
    if (hours > 23 || minutes > 59) return -1;
    return hours * 60 + minutes;
}

bool IsPlausibleCall(std::string_view call) {
    if (call.size() < 3 || call.size() > longestSpotCall) return false;
    if (call.front() == '/' || call.back() == '/') return false;
    bool letter = false, digit = false;
    // Lower case is refused here, so the caller must raise the call first, as ParseSpotLine does.
    for (char c : call) {
        if (c >= 'A' && c <= 'Z')
            letter = true;
        else if (c >= '0' && c <= '9')
            digit = true;
        else if (c != '/')
            return false;
    }
    return letter && digit;
}

std::string FrequencyKhzText(uint64_t hz) {
    // Rounds half up to 100 Hz: 14025050 becomes 140251 tenths, "14025.1", while 14025049 gives
    // "14025.0".
    uint64_t tenths = (hz + 50) / 100;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

SpotLineKind ParseSpotLine(std::string_view line, Spot& spot) {
    if (line.size() > longestClusterLine) return SpotLineKind::tooLong;
    std::vector<std::string_view> fields = FieldsOf(line);
    if (fields.size() < 3 || !EqualsIgnoringCase(fields[0], "DX") ||
        !EqualsIgnoringCase(fields[1], "de"))
        return SpotLineKind::other;
    // The spotter ends with a colon; a node may glue the frequency to it ("K1TTT:14025.0").
    std::string_view spotter = fields[2];
    size_t colon = spotter.find(':');
    if (colon == std::string_view::npos) return SpotLineKind::other;
    size_t next = 3;
    std::string_view frequencyField;
    if (colon + 1 < spotter.size()) {
        // With a glued frequency next stays at 3, since the call then follows the spotter
        // directly.
        frequencyField = spotter.substr(colon + 1);
    } else {
        if (next >= fields.size()) return SpotLineKind::badFrequency;
        frequencyField = fields[next++];
    }
    spotter = spotter.substr(0, colon);
    uint64_t hz = 0;
    if (!ReadKhz(frequencyField, hz) || hz < 100'000 || hz > 300'000'000'000ULL)
        return SpotLineKind::badFrequency;
    if (next >= fields.size()) return SpotLineKind::badCall;
    std::string call;
    for (char c : fields[next++]) call += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!IsPlausibleCall(call)) return SpotLineKind::badCall;

    // The time is the last field, or the one before a trailing locator.
    size_t end = fields.size();
    int time = -1;
    // The bound on end keeps the search behind the call, so a line ending at its call has no time.
    // With "2259Z FN31" at the end, the second step finds 1379 and end drops both fields from the
    // comment.
    for (size_t back = 1; back <= 2 && end >= next + back; ++back) {
        int found = TimeOfField(fields[end - back]);
        if (found >= 0) {
            time = found;
            end -= back;
            break;
        }
    }
    std::string comment;
    for (size_t i = next; i < end; ++i) {
        if (!comment.empty()) comment += ' ';
        comment += fields[i];
    }
    if (comment.size() > longestSpotComment) comment.resize(longestSpotComment);

    spot.spotter = std::string(spotter.substr(0, longestSpotCall + 4));
    spot.frequencyHz = hz;
    spot.call = std::move(call);
    spot.comment = std::move(comment);
    spot.timeMinutes = time;
    // Tests the uncut spotter, so a name shortened above still counts as a skimmer.
    spot.skimmer = spotter.ends_with("-#");
    return SpotLineKind::spot;
}
