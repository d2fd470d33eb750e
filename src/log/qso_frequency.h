// Each contact's frequency as the radio gave it: kept in memory beside the log and on disk
// in the side file NAME.FRQ, so that the 61-byte log record stays as it is. A contact
// without an entry (no radio, a missing or short side file, an entry that belongs to
// another contact) has no known frequency.
#pragma once
#include <cstdint>
#include <string>

// The contest bands' edges in Hz, both edges inside the band (the widest allocation of the
// three IARU regions): 1.8-2.0, 3.5-4.0, 7.0-7.3, 14.0-14.35, 21.0-21.45, 28.0-29.7 MHz.
struct BandEdges {
    uint64_t lowHz, highHz;
};
BandEdges EdgesOfBand(int band);
// The band (BandIndex 1..6) that holds the frequency, 0 for none.
int BandOfFrequency(uint64_t hz);

// The frequency of QSO n in Hz, 0 when it is not known.
uint32_t QsoFrequency(int n);
void SetQsoFrequency(int n, uint32_t hz);
// The frequency of QSO n when it lies in the band its record names, else 0: what the
// exports write (a record moved to another band since keeps no stale frequency there).
uint32_t QsoFrequencyInItsBand(int n);
// Every frequency unknown (start of a run).
void ClearQsoFrequencies();

std::string FrequencyFileName();  // contestName + ".FRQ"
// Fixed size of one side-file entry (its layout is in qso_frequency.cpp).
constexpr int frequencyEntrySize = 39;
// The side-file entry of QSO n as it would be written.
std::string FrequencyEntry(int n);
// Writes the entry of QSO n at its place and syncs it, as WriteLogRecord does for the
// record; nothing while the side file does not exist and the frequency is not known.
void WriteFrequencyEntry(int n);
// Replaces the side file by the entries of QSOs 1 .. nextQso - 1 (the quit's rewrite);
// nothing when it does not exist and no frequency is known.
void RewriteFrequencyFile();
// Reads the entries of QSOs 1 .. count from the side file, when there is one; the records
// must be loaded first (an entry counts only for the contact it was written for).
void LoadFrequencyFile(int count);
