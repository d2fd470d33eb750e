// The log's calls filed by their normalised text (NormalizeCall), so that the checks a
// keystroke makes find the earlier contacts with a call without normalising the whole log.
// Records are written in many places, so the index is not told of changes: each query
// first compares every slot's call with the text it was filed under (a few bytes a slot,
// nothing copied) and files again only the slots whose call changed.
#pragma once
#include <string_view>
#include <vector>

// The records 1 to below - 1 whose call normalises to `normalised`, in log order.
std::vector<int> RecordsWithCall(std::string_view normalised, int below);
