// The editors' key tables: per editor kind, each key (or run of keys) with its guard, its
// action and the result code it sets. Shared by the editor loop and the table itself.
#pragma once
#include <cstdint>
#include <string>

enum class FieldKind : uint8_t { call, rst, nrr, form };

// One running edit: where the field stands, its text, and how the last key ended.
struct FieldEdit {
    FieldKind kind = FieldKind::call;
    int column = 1;
    int row = 1;
    int width = 1;
    std::string& text;
    bool changed = false;        // the last key changed the text
    uint8_t code = 255;          // editRunning until a key sets a code
};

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

// The first row of the kind's table that covers the key, or none.
const HotKey* FindHotKey(FieldKind kind, uint16_t key);

// The typing and cursor keys (field_editor.cpp).
void TypeKey(FieldEdit& edit, uint16_t key);
void BackspaceKey(FieldEdit& edit, uint16_t key);
void DeleteKey(FieldEdit& edit, uint16_t key);
void LeftKey(FieldEdit& edit, uint16_t key);
void RightKey(FieldEdit& edit, uint16_t key);
void HomeKey(FieldEdit& edit, uint16_t key);
void EndKey(FieldEdit& edit, uint16_t key);
