// The notebook loader on any bytes, then a save of what it loaded: the saved file is the
// loaded whole records (at most 999), each with its lengths cut to the fields.
#include <string>

#include "config/notebook.h"
#include "fuzz/fuzz_target.h"
#include "log/contest_files.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PrepareHeadlessOnce();
    fileSystem.fsync = [](int) { return 0; };  // the save is looked at, not kept: no sync
    contestName = "FUZZ";
    CreateNotebook();
    LoadNotebookBytes(InputText(data, size));
    SaveNotebook();
    std::string saved = ReadWholeFile("FUZZ.NOT");
    size_t records = std::min<size_t>(size / 35, 999);
    FUZZ_CHECK(saved.size() == records * 35);
    for (size_t k = 0; k < records; ++k) {
        FUZZ_CHECK(static_cast<uint8_t>(saved[k * 35]) <= 14);
        FUZZ_CHECK(static_cast<uint8_t>(saved[k * 35 + 15]) <= 19);
    }
    return 0;
}
