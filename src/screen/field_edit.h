// The single-line field editor that every form and the entry line use: the field's kinds,
// the edit position and mode, the typing and cursor keys, and the loop that reads keys and
// dispatches them through a key table until a key ends the edit with a result code.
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

enum class FieldKind : uint8_t { call, rst, nrr, form };

struct FieldEdit;
// What news from a worker thread (platform/news.h) asks of an edit: a key to dispatch
// through its table as if typed, or 0 for none.
using NewsHook = uint16_t (*)(const FieldEdit& edit);

// One running edit: where the field stands, its text, and how the last key ended.
struct FieldEdit {
    FieldKind kind = FieldKind::call;
    int column = 1;
    int row = 1;
    int width = 1;
    std::string& text;
    bool changed = false;        // the last key changed the text
    uint8_t code = 255;          // editRunning until a key sets a code
    NewsHook news = nullptr;     // none: the edit waits for keys only
    // A text offered for an empty field (the exchange a call history gives): shown in the
    // hint colour as the field opens; Enter and "+" take it and end the edit as they
    // would, Space takes it and the edit goes on, any other key drops it and acts as usual
    // (so typing replaces it).
    std::string hint{};
    uint8_t typedRun = 0;        // characters typed in a row since the field opened
};

constexpr int hintColour = 14;  // yellow, on the field's background

using KeyGuard = bool (*)(const FieldEdit& edit);
using KeyAction = void (*)(FieldEdit& edit, uint16_t key);

// Keys in the ReadKeyCode form: ordinary keys as their (upper-cased) code, extended keys
// as scan code * 256. A row covers the codes first..last.
struct HotKey {
    uint16_t first = 0;
    uint16_t last = 0;
    KeyGuard guard = nullptr;    // none: the key always acts
    KeyAction action = nullptr;  // none: only the code
    uint8_t code = 255;          // 255: the editor goes on
};

// The key table of an editor: the first row covering the key, or none.
using KeyTable = const HotKey* (*)(FieldKind kind, uint16_t key);
// Runs after every key that changed the text (edit.changed), before the editor goes on.
using ChangeHook = void (*)(const FieldEdit& edit);

extern uint8_t fieldCursor;   // edit position inside the field, from 1
extern bool insertMode;       // false: overwrite (the start-up state)
extern bool fieldEdited;      // a character was typed in the form-field editor

// The typing and cursor keys. Typing, Backspace and Del set edit.changed when they act.
void TypeKey(FieldEdit& edit, uint16_t key);
void BackspaceKey(FieldEdit& edit, uint16_t key);
void DeleteKey(FieldEdit& edit, uint16_t key);
void LeftKey(FieldEdit& edit, uint16_t key);
void RightKey(FieldEdit& edit, uint16_t key);
void HomeKey(FieldEdit& edit, uint16_t key);
void EndKey(FieldEdit& edit, uint16_t key);

// Shows the field as its kind opens, then reads keys (upper-cased; an extended key as its
// scan code * 256) through `table` until a key's code ends the edit; gives that code.
// With a news hook, the hook is asked before every key wait and whenever news ends one.
// Draws the field in the current window; `onChange` may be none.
uint8_t RunFieldEditor(FieldEdit& edit, KeyTable table, ChangeHook onChange);
// The form field: typing, Backspace, Del, the arrows, Enter, Tab, Esc; gives a FormResult.
// `text` is changed in place and kept within `width` (at most 35).
uint8_t EditFormField(int column, int row, int width, std::string& text);
// The form field's key table.
const HotKey* FindFormKey(FieldKind kind, uint16_t key);
// The cursor shape of the current edit mode (block in insert, underline in overwrite).
void SetEditCursor();
// A key that a dialog read but leaves to the fields: the next field editor takes it as
// the first key typed (a letter upper-cased). The key after a log search is the found
// contact's. A new run drops a key nobody took (ForgetHandedKey).
void HandKeyToNextEdit(uint16_t key);
void ForgetHandedKey();
