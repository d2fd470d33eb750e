// The three entry-line editors (call, RST, NRR): the field editor of screen/ with the
// entry line's key tables, which dispatch every hot key.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/field_edit.h"

// The row is read only. `text` is changed in place and kept within `width`. The call
// editor clears the keyer's duplicate flag first and shows the partial check as the call
// changes.
uint8_t EditCallField(int column, const uint8_t& row, int width, std::string& text);
uint8_t EditRstField(int column, const uint8_t& row, int width, std::string& text);
// The RST editor for the report sent: the keyer's %2 follows its changes.
uint8_t EditRstSentField(int column, const uint8_t& row, int width, std::string& text);
// `hint`: offered while the field is empty (FieldEdit::hint).
uint8_t EditNrrField(int column, const uint8_t& row, int width, std::string& text, std::string_view hint = {});
