// The entry line's three editors: the field editor with the call, RST and NRR key tables,
// and the live partial check and country of the call while it changes.
#include "app/field_editor.h"

#include "app/band_map.h"
#include "app/hot_keys.h"
#include "app/rig_follow.h"
#include "app/station_outputs.h"
#include "cluster/cluster_client.h"
#include "contest/super_check.h"
#include "keyer/keyer.h"
#include "log/qso_log.h"
#include "panels/call_search.h"
#include "platform/news.h"
#include "platform/rig.h"

// After a change of the call: the keyer's %1 follows it, the partial check runs once the
// log has contacts (or Super Check Partial its calls) and the call two characters, and the
// call's country shows on the log window's frame.
static void CallChanged(const FieldEdit& edit) {
    NoteContactCall(edit.text);
    if ((qsoLog.nextQso > 1 || superCheck.present) && edit.text.size() > 1) ShowPartialMatches(edit.text);
    ShowTypedCallCountry(edit.text);
}

// After a change of the report sent: the keyer's %2 follows it.
static void RstSentChanged(const FieldEdit& edit) { NoteContactRstSent(edit.text); }

// News from the radio, the outputs and the cluster: the band follows the radio, the
// outputs hear of the score, the docked band map is drawn again.
static uint16_t EntryLineNews(const FieldEdit& edit) {
    const bool news = NewsPosted();
    uint16_t key = 0;
    if (StationOutputsOn())
        key = OutputsNews(edit);  // the radio's news with it; takes the news
    else if (RigInUse())
        key = RigNews(edit);  // takes the news
    else
        TakeNews();
    RefreshDockedBandMap(news);
    return key;
}

// News reaches the entry line only while a radio, an output or a cluster node is in use;
// without them the editors wait for keys exactly as they always did.
static NewsHook EntryNews() {
    return RigInUse() || StationOutputsOn() || ClusterInUse() ? EntryLineNews : nullptr;
}

uint8_t EditCallField(int column, const uint8_t& row, int width, std::string& text) {
    SetDupeFlag(false);
    ShowTypedCallCountry(text);
    FieldEdit edit{FieldKind::call, column, row, width, text};
    edit.news = EntryNews();
    return RunFieldEditor(edit, FindHotKey, CallChanged);
}

uint8_t EditRstField(int column, const uint8_t& row, int width, std::string& text) {
    FieldEdit edit{FieldKind::rst, column, row, width, text};
    edit.news = EntryNews();
    return RunFieldEditor(edit, FindHotKey, nullptr);
}

uint8_t EditRstSentField(int column, const uint8_t& row, int width, std::string& text) {
    FieldEdit edit{FieldKind::rst, column, row, width, text};
    return RunFieldEditor(edit, FindHotKey, RstSentChanged);
}

uint8_t EditNrrField(int column, const uint8_t& row, int width, std::string& text, std::string_view hint) {
    FieldEdit edit{FieldKind::nrr, column, row, width, text};
    edit.news = EntryNews();
    if (text.empty()) edit.hint = std::string(hint);
    return RunFieldEditor(edit, FindHotKey, nullptr);
}
