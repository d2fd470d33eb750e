// What every fuzz target shares: the entry libFuzzer calls, the input as text, and a
// headless program around the loaders (screen in cell memory, a scratch contest directory,
// the machine's ports as a test sets them), made once per process.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/headless.h"
#include "platform/ports.h"
#include "screen/windows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

inline std::string_view InputText(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

inline void PrepareHeadlessOnce() {
    static const bool prepared = [] {
        StartHeadless(MakeScratchDirectory("fuzz"));
        SetPortTables(2, 1);
        InitWindows();
        return true;
    }();
    (void)prepared;
}

// A finding of a target's own check: abort, so that libFuzzer keeps the input.
#define FUZZ_CHECK(condition) \
    do {                      \
        if (!(condition)) __builtin_trap(); \
    } while (false)
