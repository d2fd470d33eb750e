// LD_PRELOAD shim for the crash proof: every write and sync of a regular file and every
// rename is held up for SLOW_REWRITE_MS milliseconds (default 20), so that a kill can be
// aimed at the middle of the quit rewrite and lands between a record's write and the
// screen that shows it logged. Terminal output is not held up, and the calls themselves
// are the system's.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

bool IsRegularFile(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

void HoldUp() {
    static const long ms = [] {
        const char* text = std::getenv("SLOW_REWRITE_MS");
        return text ? std::atol(text) : 20L;
    }();
    usleep(static_cast<useconds_t>(ms * 1000));
}

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
    static auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
    if (IsRegularFile(fd)) HoldUp();
    return next(fd, bytes, count);
}

extern "C" int fsync(int fd) {
    static auto next = Next<int (*)(int)>("fsync");
    if (IsRegularFile(fd)) HoldUp();
    return next(fd);
}

extern "C" int rename(const char* from, const char* to) {
    static auto next = Next<int (*)(const char*, const char*)>("rename");
    HoldUp();
    return next(from, to);
}
