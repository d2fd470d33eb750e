// A stand-in for the system calls under the contest files' writes (FileSystemCalls): it
// notes every call with the path it concerns, and makes the n-th call of chosen kinds fail
// with an errno, or come back short, so that a test can see the order of writes, syncs and
// renames and what a failure at each of them leaves on the disk.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"

enum class FileCall { open, pwrite, write, fsync, close, rename, unlink, fchmod };

struct NotedCall {
    FileCall call = FileCall::open;
    std::string path;  // the file the call concerns (the new name of a rename in `to`)
    std::string to;
    int flags = 0;     // of an open
    size_t bytes = 0;  // of a write
    bool failed = false;
};


struct FileFaults {
    std::vector<NotedCall> calls;
    std::set<FileCall> counted;  // the kinds that failAt counts
    int failAt = -1;             // this counted call (from 0) fails ...
    int error = EIO;             // ... with this errno
    bool shortWrite = false;     // a failing write first writes half of its bytes
    bool onward = false;         // every counted call from failAt on fails, not just that one
    // When set, only the calls it takes are counted (the others go through).
    std::function<bool(const NotedCall&)> applies;
    std::function<void(const NotedCall&)> onCall;  // runs at every call, before it is made
    int seen = 0;
    std::map<int, std::string> pathOfFd;
};

inline FileFaults fileFaults;

namespace file_faults_detail {

inline NotedCall Call(FileCall call, std::string path, std::string to = {}, int flags = 0, size_t bytes = 0) {
    NotedCall noted;
    noted.call = call;
    noted.path = std::move(path);
    noted.to = std::move(to);
    noted.flags = flags;
    noted.bytes = bytes;
    return noted;
}

// Notes the call; true when it is the one to fail.
inline bool Note(NotedCall call) {
    bool fail = false;
    if (fileFaults.counted.count(call.call) && (!fileFaults.applies || fileFaults.applies(call))) {
        int n = fileFaults.seen++;
        fail = n == fileFaults.failAt || (fileFaults.onward && fileFaults.failAt >= 0 && n > fileFaults.failAt);
    }
    call.failed = fail;
    if (fileFaults.onCall) fileFaults.onCall(call);
    fileFaults.calls.push_back(call);
    if (fail) errno = fileFaults.error;
    return fail;
}

inline std::string PathOf(int fd) {
    auto it = fileFaults.pathOfFd.find(fd);
    return it == fileFaults.pathOfFd.end() ? std::string() : it->second;
}

inline int Open(const char* path, int flags, mode_t mode) {
    if (Note(Call(FileCall::open, path, {}, flags))) return -1;
    int fd = ::open(path, flags, mode);
    if (fd >= 0) fileFaults.pathOfFd[fd] = path;
    return fd;
}

inline ssize_t Pwrite(int fd, const void* bytes, size_t count, off_t offset) {
    if (Note(Call(FileCall::pwrite, PathOf(fd), {}, 0, count))) {
        if (fileFaults.shortWrite && count > 1) ::pwrite(fd, bytes, count / 2, offset);
        errno = fileFaults.error;
        return -1;
    }
    return ::pwrite(fd, bytes, count, offset);
}

inline ssize_t Write(int fd, const void* bytes, size_t count) {
    if (Note(Call(FileCall::write, PathOf(fd), {}, 0, count))) {
        if (fileFaults.shortWrite && count > 1) ::write(fd, bytes, count / 2);
        errno = fileFaults.error;
        return -1;
    }
    return ::write(fd, bytes, count);
}

inline int Fsync(int fd) { return Note(Call(FileCall::fsync, PathOf(fd))) ? -1 : ::fsync(fd); }

inline int Close(int fd) {
    bool fail = Note(Call(FileCall::close, PathOf(fd)));
    fileFaults.pathOfFd.erase(fd);
    int result = ::close(fd);  // a failing close still gives the descriptor back
    if (fail) {
        errno = fileFaults.error;
        return -1;
    }
    return result;
}

inline int Rename(const char* from, const char* to) {
    return Note(Call(FileCall::rename, from, to)) ? -1 : ::rename(from, to);
}

inline int Unlink(const char* path) { return Note(Call(FileCall::unlink, path)) ? -1 : ::unlink(path); }

inline int Fchmod(int fd, mode_t mode) { return Note(Call(FileCall::fchmod, PathOf(fd))) ? -1 : ::fchmod(fd, mode); }

}  // namespace file_faults_detail

// Puts the stand-in under the file operations, with nothing noted and nothing to fail.
inline void WatchFileCalls() {
    fileFaults = FileFaults{};
    using namespace file_faults_detail;
    fileSystem = FileSystemCalls{Open, Pwrite, Write, Fsync, Close, Rename, Unlink, Fchmod};
}

// The system's own calls again.
inline void StopWatchingFileCalls() {
    UseSystemFileCalls();
    fileFaults = FileFaults{};
}

// Makes the n-th (from 0) call of the given kinds fail with `error`.
inline void FailFileCall(std::set<FileCall> kinds, int n, int error = EIO, bool shortWrite = false) {
    fileFaults.counted = std::move(kinds);
    fileFaults.failAt = n;
    fileFaults.error = error;
    fileFaults.shortWrite = shortWrite;
    fileFaults.onward = false;
    fileFaults.applies = nullptr;
    fileFaults.seen = 0;
}

// Makes every call of the given kinds that `applies` takes fail with `error`, from now on.
inline void FailFileCallsWhere(std::set<FileCall> kinds, std::function<bool(const NotedCall&)> applies,
                               int error = EIO) {
    FailFileCall(std::move(kinds), 0, error);
    fileFaults.onward = true;
    fileFaults.applies = std::move(applies);
}

// Whether the path ends with the given name.
inline bool PathEndsWith(const std::string& path, const std::string& name) {
    return path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0;
}
