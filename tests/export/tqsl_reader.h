// The Cabrillo reader of the trustedqsl library, loaded at run time (the package ships no
// header, so the few calls are declared here from the library's documented interface), for
// the tests that read a Cabrillo file back: the export reader tests and the end-to-end
// ones. Outside CI a missing reader skips its test with the way to install it; in CI it
// fails the test. Included by one file of each test program (it defines the sanitizer's
// suppressions).
#pragma once
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

// The trustedqsl library builds its settings tree once and keeps it for the life of the
// process; the sanitizer build's leak check leaves out what that library (with the XML
// and crypto libraries it calls) holds at the end.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libtqsllib.so\nleak:libexpat.so\nleak:libcrypto.so\n";
}

inline const char* const installHint = "the export readers are not installed (run tests/export/readers/install)";

inline bool InCi() {
    const char* ci = std::getenv("CI");
    return ci && *ci;
}

#define REQUIRE_READER(present)                             \
    do {                                                    \
        if (present) break;                                 \
        if (InCi()) FAIL() << installHint;                  \
        GTEST_SKIP() << installHint;                        \
    } while (false)

// The Cabrillo part of the trustedqsl library's C interface.
struct CabrilloField {
    char name[64 + 1];
    char value[40 + 1];
};
constexpr int cabrilloEof = 1, cabrilloEndOfRecord = 6;

using FieldMap = std::map<std::string, std::string>;

struct TqslLibrary {
    void* handle = nullptr;
    int (*init)() = nullptr;
    int (*begin)(void** cabrillo, const char* file) = nullptr;
    int (*contest)(void* cabrillo, char* buffer, int size) = nullptr;
    int (*field)(void* cabrillo, CabrilloField* field, int* status) = nullptr;
    int (*end)(void** cabrillo) = nullptr;
    const char* (*errorText)(int status) = nullptr;
    int* cabrilloError = nullptr;

    bool Load() {
        for (const char* path : {"/usr/lib/trustedqsl/libtqsllib.so", "libtqsllib.so"})
            if ((handle = dlopen(path, RTLD_NOW | RTLD_LOCAL))) break;
        if (!handle) return false;
        init = reinterpret_cast<int (*)()>(dlsym(handle, "tqsl_init"));
        begin = reinterpret_cast<int (*)(void**, const char*)>(dlsym(handle, "tqsl_beginCabrillo"));
        contest = reinterpret_cast<int (*)(void*, char*, int)>(dlsym(handle, "tqsl_getCabrilloContest"));
        field = reinterpret_cast<int (*)(void*, CabrilloField*, int*)>(dlsym(handle, "tqsl_getCabrilloField"));
        end = reinterpret_cast<int (*)(void**)>(dlsym(handle, "tqsl_endCabrillo"));
        errorText = reinterpret_cast<const char* (*)(int)>(dlsym(handle, "tqsl_cabrilloGetError"));
        cabrilloError = static_cast<int*>(dlsym(handle, "tQSL_Cabrillo_Error"));
        return init && begin && contest && field && end && errorText && cabrilloError;
    }

    // A Cabrillo file read through the library: its contest and each contact's fields.
    // False, with the library's reason in `error`, when it refuses the file.
    bool Read(const std::string& path, std::string& contestName, std::vector<FieldMap>& contacts,
              std::string& error) {
        void* cabrillo = nullptr;
        char name[64] = {};
        if (begin(&cabrillo, path.c_str()) != 0 || contest(cabrillo, name, sizeof name) != 0) {
            error = errorText(*cabrilloError);
            if (cabrillo) end(&cabrillo);
            return false;
        }
        contestName = name;
        contacts.assign(1, FieldMap{});
        bool read = true;
        for (;;) {
            CabrilloField one{};
            int status = 0;
            if (field(cabrillo, &one, &status) != 0) {
                error = "after " + std::to_string(contacts.size() - 1) + " contacts: " + errorText(*cabrilloError);
                read = false;
                break;
            }
            if (status == cabrilloEof) break;
            contacts.back()[one.name] = one.value;
            if (status == cabrilloEndOfRecord) contacts.emplace_back();
        }
        end(&cabrillo);
        contacts.pop_back();
        return read;
    }
};
