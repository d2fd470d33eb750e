// The entry line's key tables: per editor kind (call, RST, NRR), each key (or run of
// keys) with its guard, its action and the result code it sets.
#pragma once
#include <cstdint>

#include "screen/field_edit.h"

// The first row of the kind's table that covers the key, or none; the form kind gives
// the form field's table.
const HotKey* FindHotKey(FieldKind kind, uint16_t key);
