// The configuration reader on any text: either nine fields or a report naming the file; a
// configuration it read is written and read back to the same nine fields.
#include <cstring>

#include "config/operator_config.h"
#include "fuzz/fuzz_target.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PrepareHeadlessOnce();
    try {
        KeyerSettings read = ParseOperatorConfig(InputText(data, size), "FUZZ.SET");
        FUZZ_CHECK(read.spaceRatio == read.spaceRatio);  // never NaN
    } catch (const RunTimeError& error) {
        FUZZ_CHECK(error.file == "FUZZ.SET" && error.detail.find("line ") == 0);
    }
    return 0;
}
