// The editions the rules seam chooses from (rules.cpp alone includes this): each a module
// that fills the seam's record and does nothing else.
#pragma once
#include "contest/rules.h"

// The classic rules: an OK/OM station works stations outside OK/OM; 0 points for OK/OM,
// 1 in Europe, 3 elsewhere, 1 for a mobile; WPX prefixes as multipliers (rules_classic.cpp).
extern const Rules classicRules;
// The rules in force since 2024, from the OK/OM station's side and from everywhere else
// (rules2024.cpp): the side of an own call.
extern const Rules rules2024;
extern const Rules rules2024Abroad;
const Rules& Rules2024For(std::string_view ownCall);
