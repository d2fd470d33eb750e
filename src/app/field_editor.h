// The four single-line editors. The three entry-line editors also dispatch every hot
// key; each editor gives back a result code that tells its caller how the edit ended.
#pragma once
#include <cstdint>
#include <string>

// Result codes of the entry-line editors.
enum EditResult : uint8_t {
    editAccept = 0,       // Enter (and "+" in the NRR field)
    editBack = 1,         // Tab
    editJump = 2,         // Space: call <-> NRR
    editRedraw = 3,       // log position or screen changed
    editMessageKey = 4,   // CW message key in an RST or NRR field
    editKeyerKey = 5,     // keyboard CW or a speed key
    editPartialCheck = 6, // Alt-P
    editPage = 8,         // PgUp, PgDn or band change in the call field
    editWiped = 9,        // the entry record was wiped
    editQuit = 254,       // Alt-X
    editRunning = 255,
};

// Result codes of the form-field editor.
enum FormResult : uint8_t {
    formEnter = 0,
    formTab = 1,
    formUp = 3,
    formDown = 4,
    formEsc = 5,
};

extern uint8_t fieldCursor;   // edit position inside the field, from 1
extern bool insertMode;       // false: overwrite (the start-up state)
extern bool fieldEdited;      // a character was typed in the form-field editor
extern bool restartNeeded;    // set by Alt-Del

// The row is read only. `text` is changed in place and kept within `width`.
uint8_t EditCallField(int column, const uint8_t& row, int width, std::string& text);
uint8_t EditRstField(int column, const uint8_t& row, int width, std::string& text);
uint8_t EditNrrField(int column, const uint8_t& row, int width, std::string& text);
uint8_t EditFormField(int column, int row, int width, std::string& text);
// The cursor shape of the current edit mode (block in insert, underline in overwrite).
void SetEditCursor();
