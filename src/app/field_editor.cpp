// The entry line's three editors: the field editor with the call, RST and NRR key tables,
// and the live partial check while the call changes.
#include "app/field_editor.h"

#include "app/hot_keys.h"
#include "app/rig_follow.h"
#include "contest/call_search.h"
#include "keyer/keyer.h"
#include "log/qso_log.h"
#include "platform/rig.h"

// After a change of the call: the partial check, once the log has contacts and the call
// two characters.
static void CallChanged(const FieldEdit& edit) {
    if (qsoLog.nextQso > 1 && edit.text.size() > 1) ShowPartialMatches(edit.text);
}

// The radio's news reaches the entry line only while a radio is in use; without one the
// editors wait for keys exactly as they always did.
static NewsHook EntryNews() { return RigInUse() ? RigNews : nullptr; }

uint8_t EditCallField(int column, const uint8_t& row, int width, std::string& text) {
    SetDupeFlag(false);
    FieldEdit edit{FieldKind::call, column, row, width, text};
    edit.news = EntryNews();
    return RunFieldEditor(edit, FindHotKey, CallChanged);
}

uint8_t EditRstField(int column, const uint8_t& row, int width, std::string& text) {
    FieldEdit edit{FieldKind::rst, column, row, width, text};
    edit.news = EntryNews();
    return RunFieldEditor(edit, FindHotKey, nullptr);
}

uint8_t EditNrrField(int column, const uint8_t& row, int width, std::string& text) {
    FieldEdit edit{FieldKind::nrr, column, row, width, text};
    edit.news = EntryNews();
    return RunFieldEditor(edit, FindHotKey, nullptr);
}
