// The layout text pieces the exports share.
#include "export/export_file.h"

#include <set>

#include "log/qso_log.h"
#include "screen/text_helpers.h"

// Gives the exports a log record whose texts hold no control bytes, and cuts, pads and strips text
// by character position. ExportRecord changes its own copy of the record, not the log. It notes
// the record's number in this set, so a record exported several times counts once until
// ForgetCleanedRecords.
static std::set<int> cleanedRecords;

template <size_t maxLength>
static bool CleanText(ShortString<maxLength>& text) {
    bool changed = false;
    std::string value = text.Text();
    for (char& c : value) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte != 127) continue;
        c = '?';
        changed = true;
    }
    if (changed) text.Set(value);
    return changed;
}

QsoRecord ExportRecord(int q) {
    QsoRecord record = RecordAt(q);
    bool changed = false;
    // The |= runs CleanText on each text in turn; a short-circuiting || would stop at the first
    // one changed.
    changed |= CleanText(record.number);
    changed |= CleanText(record.date);
    changed |= CleanText(record.time);
    changed |= CleanText(record.band);
    changed |= CleanText(record.call);
    changed |= CleanText(record.rstSent);
    changed |= CleanText(record.rstRcvd);
    changed |= CleanText(record.nrr);
    changed |= CleanText(record.mode);
    changed |= CleanText(record.multiplier);
    if (changed) cleanedRecords.insert(q);
    return record;
}

size_t CleanedRecordCount() { return cleanedRecords.size(); }
void ForgetCleanedRecords() { cleanedRecords.clear(); }

std::string Copy(std::string_view text, size_t start, size_t count) {
    // substr would throw for a start outside the text; Copy("OK1ABC", 4, 9) gives "ABC".
    if (start < 1 || start > text.size()) return {};
    return std::string(text.substr(start - 1, count));
}

std::string PadRight(std::string_view text, size_t width) {
    std::string padded(text);
    if (padded.size() < width) padded.append(width - padded.size(), ' ');
    return padded;
}

std::string PadLeft(std::string_view text, size_t width) {
    // Returning early keeps the unsigned subtraction below from wrapping round to a huge count.
    if (text.size() >= width) return std::string(text);
    return std::string(width - text.size(), ' ') + std::string(text);
}

std::string CutAndStrip(std::string_view text, size_t count) {
    return StripChar(text.substr(0, count), ' ');
}
