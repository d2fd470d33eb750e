// The log loader on any bytes: a log of 50 slots (so that long files overflow it), loaded
// with and without UPD; every loaded slot keeps its own number and lengths within fields.
#include <string>

#include "app/log_load.h"
#include "contest/prefix_table.h"
#include "contest/rules.h"
#include "fuzz/fuzz_target.h"
#include "log/contest_files.h"
#include "log/log_window.h"
#include "log/qso_log.h"

static constexpr std::string_view prefixes =
    "1 Germany,DA,DB,DC,DD,DF,DG,DH,DJ,DK,DL,\r\n0 Czech Republic,OK,OL,\r\n3 United States,K,N,W,AA,\r\n";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PrepareHeadlessOnce();
    for (bool upd : {false, true}) {
        ParsePrefixFile(prefixes);
        ClearScore();
        AllocateLog(50 * 100);
        qsoLog.currentQso = qsoLog.nextQso = 1;
        qsoLog.entryRow = 1;
        qsoLog.currentBand = 4;
        recheckLog = upd;
        DrawLogWindow();
        LoadLogBytes(InputText(data, size));
        FUZZ_CHECK(qsoLog.nextQso >= 1 && qsoLog.nextQso <= qsoLog.capacity + 1);
        for (int n = 1; n < qsoLog.nextQso; ++n) {
            const QsoRecord& record = RecordAt(n);
            FUZZ_CHECK(record.number == NumberText(n));
            FUZZ_CHECK(record.call.length <= 14 && record.multiplier.length <= 6 && record.nrr.length <= 4);
        }
        FillLogWindow();
    }
    FreeLog();
    return 0;
}
