// The single-line field editor: how a field is shown when an editor starts, the typing
// and cursor keys, the form field's key table, and the loop that reads keys and dispatches
// them through a key table until a key ends the edit with a result code.
#include "screen/field_edit.h"

#include <algorithm>

#include "platform/console.h"
#include "platform/keys.h"
#include "screen/windows.h"

uint8_t fieldCursor = 1;
bool insertMode = false;
bool fieldEdited = false;
static uint16_t handedKey = 0;  // 0: none

void HandKeyToNextEdit(uint16_t key) {
    if (key >= 'a' && key <= 'z') key = static_cast<uint16_t>(key - 'a' + 'A');
    handedKey = key;
}

void ForgetHandedKey() { handedKey = 0; }

// The longest text each kind of field stores.
static size_t LimitOf(FieldKind kind) {
    switch (kind) {
        case FieldKind::call: return 14;
        case FieldKind::rst: return 3;
        case FieldKind::nrr: return 4;
        case FieldKind::form: return 35;
    }
    return 0;
}

static void PutField(const FieldEdit& edit, const std::string& text) {
    PutTextCurrent(edit.column, edit.row, text);
}

static void PlaceCursor(const FieldEdit& edit) { MoveCursor(edit.column + fieldCursor - 1, edit.row); }

static std::string Blanks(int count) { return std::string(static_cast<size_t>(std::max(count, 0)), ' '); }

// The field as an editor opens it, with fieldCursor and the screen cursor set.
static void ShowField(const FieldEdit& edit) {
    const int length = static_cast<int>(edit.text.size());
    switch (edit.kind) {
        case FieldKind::call:
        case FieldKind::nrr:
            if (length > 0) {
                fieldCursor = static_cast<uint8_t>(length + 1);
                PutField(edit, edit.text + Blanks(std::max(edit.width - length - 2, 1)));
            } else {
                fieldCursor = 1;
                PutField(edit, Blanks(edit.width));
                if (!edit.hint.empty()) {
                    uint8_t attr = console.textAttr;
                    SetTextColor(hintColour);
                    PutField(edit, edit.hint.substr(0, static_cast<size_t>(edit.width)));
                    console.textAttr = attr;
                }
            }
            PlaceCursor(edit);
            return;
        case FieldKind::rst:
            // The cursor opens on the S digit of the report.
            fieldCursor = 2;
            if (length > 0) {
                PutField(edit, edit.text);
                PlaceCursor(edit);
            } else {
                PutField(edit, Blanks(edit.width));
                MoveCursor(edit.column, edit.row);
            }
            return;
        case FieldKind::form:
            fieldCursor = 1;
            PutField(edit, length > 0 ? edit.text : Blanks(edit.width));
            PlaceCursor(edit);
            return;
    }
}

// A character of the field's set: refused when the field is full (call, form) or the
// cursor stands beyond the width (RST, NRR), but for a report typed whole; overwrite
// removes the character under the cursor first, and the form field always overwrites.
void TypeKey(FieldEdit& edit, uint16_t key) {
    const size_t length = edit.text.size();
    const bool byLength = edit.kind == FieldKind::call || edit.kind == FieldKind::form;
    char ch = static_cast<char>(key);
    if (byLength ? length >= static_cast<size_t>(edit.width) : fieldCursor > edit.width) {
        // A whole report typed as the report field opened (its cursor on the S digit): the
        // third digit makes the three typed the report, so 5 7 9 gives 579, not 557.
        if (edit.kind == FieldKind::rst && edit.typedRun == 2 && length >= 2) {
            edit.text = edit.text.substr(length - 2) + ch;
            PutField(edit, edit.text);
            edit.changed = true;
        }
        return;
    }
    if (edit.kind == FieldKind::call && ch == '-') ch = '/';
    const size_t position = fieldCursor > 0 ? fieldCursor - 1u : 0u;
    const bool overwrite = edit.kind == FieldKind::form || !insertMode;
    if (overwrite && position < length) edit.text.erase(position, 1);
    edit.text.insert(std::min(position, edit.text.size()), 1, ch);
    if (edit.text.size() > LimitOf(edit.kind)) edit.text.resize(LimitOf(edit.kind));
    PutField(edit, edit.text);
    ++fieldCursor;
    edit.changed = true;
    if (edit.kind == FieldKind::form) fieldEdited = true;
}

// Removes the last character of the text, wherever the cursor stands.
void BackspaceKey(FieldEdit& edit, uint16_t) {
    if (!edit.text.empty()) edit.text.pop_back();
    PutField(edit, Blanks(edit.width));
    PutField(edit, edit.text);
    fieldCursor = static_cast<uint8_t>(edit.text.size() + 1);
    edit.changed = true;
}

// Removes the character under the cursor; the cursor stays.
void DeleteKey(FieldEdit& edit, uint16_t) {
    if (fieldCursor >= 1 && fieldCursor <= edit.text.size()) edit.text.erase(fieldCursor - 1u, 1);
    PutField(edit, edit.text + " ");
    edit.changed = true;
}

void LeftKey(FieldEdit&, uint16_t) {
    if (fieldCursor > 1) --fieldCursor;
}

// The call field stops after its text, the others at their width.
void RightKey(FieldEdit& edit, uint16_t) {
    const size_t stop = edit.kind == FieldKind::call ? edit.text.size() + 1 : static_cast<size_t>(edit.width);
    if (fieldCursor < stop) ++fieldCursor;
}

void HomeKey(FieldEdit&, uint16_t) { fieldCursor = 1; }

// After the text; in the RST field onto its last character (the first cell when empty).
void EndKey(FieldEdit& edit, uint16_t) {
    size_t target = edit.text.size() + 1;
    if (edit.kind == FieldKind::rst) target = std::max<size_t>(edit.text.size(), 1);
    fieldCursor = static_cast<uint8_t>(target);
}

// One key, upper-cased; an extended key as its scan code * 256. A key handed over by a
// dialog comes first; with a news hook, the key the hook gives comes next, and a wait that
// news ends asks the hook again.
static uint16_t ReadFieldKey(const FieldEdit& edit) {
    if (uint16_t key = handedKey) {
        handedKey = 0;
        return key;
    }
    while (edit.news) {
        if (uint16_t key = edit.news(edit)) return key;
        if (WaitKeyOrNews()) break;
    }
    uint8_t byte = ReadKeyByte();
    if (byte == 0) return static_cast<uint16_t>(ReadKeyByte() << 8);
    if (byte >= 'a' && byte <= 'z') byte = static_cast<uint8_t>(byte - 'a' + 'A');
    return byte;
}

// The codes on which each editor hands control back; any other code lets it go on.
static bool ReturnsOn(FieldKind kind, uint8_t code) {
    switch (kind) {
        case FieldKind::call: return code <= 3 || (code >= 5 && code <= 9) || code == editQuit;
        case FieldKind::rst:
        case FieldKind::nrr: return code <= 7 || code == 9 || code == editQuit;
        case FieldKind::form: return code <= 5;
    }
    return true;
}

// The first key of an edit that offers a hint: Enter, "+" and Space take it into the
// field; any other key wipes it from the screen. Gives whether the key is used up (Space).
static bool SettleHint(FieldEdit& edit, uint16_t key) {
    if (edit.hint.empty()) return false;
    std::string hint = std::move(edit.hint);
    edit.hint.clear();
    if (key != keyEnter && key != '+' && key != ' ') {
        PutField(edit, Blanks(edit.width));
        return false;
    }
    edit.text = hint.substr(0, std::min(static_cast<size_t>(edit.width), LimitOf(edit.kind)));
    fieldCursor = static_cast<uint8_t>(edit.text.size() + 1);
    PutField(edit, edit.text + Blanks(edit.width - static_cast<int>(edit.text.size())));
    edit.changed = true;
    return key == ' ';
}

uint8_t RunFieldEditor(FieldEdit& edit, KeyTable table, ChangeHook onChange) {
    ShowField(edit);
    for (;;) {
        const uint16_t key = ReadFieldKey(edit);
        edit.changed = false;
        edit.code = editRunning;
        if (SettleHint(edit, key)) {
            if (onChange) onChange(edit);
            PlaceCursor(edit);
            continue;
        }
        const HotKey* hotKey = table(edit.kind, key);
        bool typed = false;
        if (hotKey && (!hotKey->guard || hotKey->guard(edit))) {
            if (hotKey->action) hotKey->action(edit, key);
            edit.code = hotKey->code;
            typed = hotKey->action == TypeKey && edit.changed;
        }
        edit.typedRun = typed ? static_cast<uint8_t>(edit.typedRun + 1) : 0;
        if (edit.changed && onChange) onChange(edit);
        if (ReturnsOn(edit.kind, edit.code)) return edit.code;
        PlaceCursor(edit);
    }
}

static const HotKey formKeys[] = {
    {keyEnter, keyEnter, nullptr, nullptr, formEnter},
    {keyTab, keyTab, nullptr, nullptr, formTab},
    {keyEsc, keyEsc, nullptr, nullptr, formEsc},
    {keyUp, keyUp, nullptr, nullptr, formUp},
    {keyDown, keyDown, nullptr, nullptr, formDown},
    {Extended(0x0A), Extended(0x0A), nullptr, nullptr, formEsc},
    {' ', '{', nullptr, TypeKey, editRunning},
    {keyBackspace, keyBackspace, nullptr, BackspaceKey, editRunning},
    {keyDel, keyDel, nullptr, DeleteKey, editRunning},
    {keyLeft, keyLeft, nullptr, LeftKey, editRunning},
    {keyRight, keyRight, nullptr, RightKey, editRunning},
};

const HotKey* FindFormKey(FieldKind, uint16_t key) {
    for (const HotKey& hotKey : formKeys)
        if (key >= hotKey.first && key <= hotKey.last) return &hotKey;
    return nullptr;
}

uint8_t EditFormField(int column, int row, int width, std::string& text) {
    FieldEdit edit{FieldKind::form, column, row, width, text};
    return RunFieldEditor(edit, FindFormKey, nullptr);
}

void SetEditCursor() {
    if (insertMode)
        CursorBlock();
    else
        CursorUnderline();
}
