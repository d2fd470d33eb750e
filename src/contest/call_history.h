// The call history: the exchange each station gave before, from CALLHIST.TXT beside the
// contest, in N1MM's call-history format. The entry line offers it as a hint in the
// received-number field and notes a contact whose exchange differs; it never refuses one,
// since a history can be wrong (a district of the other country) or the station moved.
//
// The format: lines starting with "#" are comments; the first line that holds "!!Order!!"
// and no "#" names the columns ("!!Order!!,Call,Exch1,"), otherwise the columns are Call
// and Exch1; every other line is a row of fields separated by commas or semicolons, by
// position. Only Call and Exch1 are used; the other columns are kept when the file is
// written back. A row without a call of letters, digits and slashes, or with an exchange
// longer than the received-number field, is damaged: skipped and counted.
#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

inline constexpr char callHistoryFileName[] = "CALLHIST.TXT";
constexpr size_t historyExchangeLimit = 4;  // the received-number field

struct CallHistory {
    bool present = false;              // the file was there and read
    std::vector<std::string> columns;  // the header's names after "!!Order!!"
    std::vector<std::vector<std::string>> rows;  // kept rows, their fields by column
    std::unordered_map<std::string, size_t> rowOfCall;  // call -> its row (the last one given)
    int damaged = 0;
    std::vector<std::string> comments;      // written back as they were
    std::vector<std::string> damagedRows;   // written back as they were, for the operator to put right
};

extern CallHistory callHistory;

// Reads the text of a call-history file; a file without Call or Exch1 columns keeps no row.
CallHistory ParseCallHistory(std::string_view text);
// Reads CALLHIST.TXT from the contest directory into callHistory; gives the start-up line:
// the calls read and the damaged lines skipped, or that the feature is off.
std::string LoadCallHistory();
// The exchange the history gives a call (the whole call, else its longest part between
// slashes); empty when it has none.
std::string HistoryExchange(const CallHistory& history, std::string_view call);
// The history with the exchanges of the current log merged in: a contact's exchange
// (a district or other text, not a serial) replaces the row of its call, later contacts
// over earlier ones; calls new to the history get rows of their own, in log order.
CallHistory MergeLogIntoHistory(CallHistory history);
// The file text: a line naming the writer, the comments read, the "!!Order!!" line, the
// rows, then the damaged rows read; CR LF ended.
std::string RenderCallHistory(const CallHistory& history);
