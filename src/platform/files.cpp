// Contest directory services on POSIX.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

// Finds, reads, writes and locks files in one directory, looking names up without regard to case.
// Lookups turn a given name into the spelling on disk, and PathOf then makes the path. Contest
// data is written through the replaceable fileSystem table, after checks for a moved directory and
// for obstacles, and is synced before success is reported. The directory, its remembered identity,
// the call table and the lock descriptor are state of the whole process. RememberDirectory must
// run before a moved directory can be noticed, and choosing another directory clears the
// remembered path.
static std::string fileDirectory = ".";
static std::string directoryPath;  // RememberDirectory's, empty until it ran for this directory

void SetFileDirectory(const std::string& directory) {
    fileDirectory = directory;
    directoryPath.clear();  // another directory: its identity is not known yet
}
const std::string& FileDirectory() { return fileDirectory; }

std::string PathOf(std::string_view name) { return fileDirectory + "/" + std::string(name); }

[[noreturn]] void FailFile(std::string_view operation, std::string_view name, int error) {
    throw RunTimeError{std::string(operation), std::string(name), error, {}};
}

static char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

static bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

// Matches by recursion on the rest of both texts. A star tries each possible length, the empty one
// included: "*.PAR" against "a.par" skips nothing, fails on the dot, then skips "a" and matches
// the rest. A question mark needs exactly one character.
static bool MatchPattern(std::string_view pattern, std::string_view name) {
    if (pattern.empty()) return name.empty();
    if (pattern[0] == '*') {
        for (size_t skip = 0; skip <= name.size(); ++skip)
            if (MatchPattern(pattern.substr(1), name.substr(skip))) return true;
        return false;
    }
    if (name.empty()) return false;
    if (pattern[0] != '?' && Upper(pattern[0]) != Upper(name[0])) return false;
    return MatchPattern(pattern.substr(1), name.substr(1));
}

static std::vector<std::string> DirectoryNames() {
    std::vector<std::string> names;
    DIR* dir = opendir(fileDirectory.c_str());
    if (!dir) FailFile("list directory", fileDirectory, errno);
    while (dirent* entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        names.emplace_back(name);
    }
    closedir(dir);
    return names;
}

std::optional<std::string> FindFile(std::string_view name) {
    // A slash would lead out of the contest directory, so such a name counts as not found.
    if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    struct stat info {};
    // The exact spelling wins; the scan comes only after it misses. If several entries differ only
    // in case, the first regular file in directory order is taken. stat follows links, so a link
    // to a regular file can be read.
    if (stat(PathOf(name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) return std::string(name);
    for (auto& candidate : DirectoryNames()) {
        if (!SameName(candidate, name)) continue;
        if (stat(PathOf(candidate).c_str(), &info) == 0 && S_ISREG(info.st_mode)) return candidate;
    }
    return std::nullopt;
}

bool FileExists(std::string_view name) { return FindFile(name).has_value(); }

std::vector<std::string> ListFiles(std::string_view pattern) {
    std::vector<std::string> result;
    for (auto& name : DirectoryNames())
        if (MatchPattern(pattern, name)) result.push_back(name);
    return result;
}

uint64_t FreeDiskBytes() {
    struct statvfs info {};
    if (statvfs(fileDirectory.c_str(), &info) != 0) FailFile("free space of", fileDirectory, errno);
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize. The cast comes
    // before the product so that it is formed in 64 bits.
    return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}

static std::string ExistingPath(std::string_view name, std::string_view operation) {
    auto found = FindFile(name);
    if (!found) FailFile(operation, name, ENOENT);
    return PathOf(*found);
}

// Reads an open file to its end and closes it; gives 0 or the error number of the read.
static int ReadToEnd(int fd, std::string& contents) {
    char buffer[65536];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            close(fd);
            return error;
        }
        if (got == 0) break;
        contents.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    return 0;
}

std::string ReadWholeFile(std::string_view name) {
    std::string path = ExistingPath(name, "open");
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) FailFile("open", name, errno);
    std::string contents;
    if (int error = ReadToEnd(fd, contents); error != 0) FailFile("read", name, error);
    return contents;
}

std::optional<std::string> ReadFileIfAny(std::string_view name) {
    auto found = FindFile(name);
    if (!found) return std::nullopt;
    int fd = open(PathOf(*found).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string contents;
    if (ReadToEnd(fd, contents) != 0) return std::nullopt;
    return contents;
}

std::optional<std::string> ReadPrivateFile(const std::string& path, int& mode) {
    mode = -1;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info{};
    if (fd < 0) return std::nullopt;
    // Asks the open descriptor, not the path, so the type and mode belong to the very file that is
    // read below.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return std::nullopt;
    }
    // The mask covers all group and other bits: 0640 leaves 040 and is refused with mode 0640,
    // while 0600 leaves 0 and is read.
    if ((info.st_mode & 077) != 0) {
        mode = static_cast<int>(info.st_mode & 07777);
        close(fd);
        return std::nullopt;
    }
    constexpr size_t limit = 65536;
    std::string contents;
    char buffer[4096];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            close(fd);
            return std::nullopt;
        }
        // The size is tested before the append, so a short read can carry the text past the limit
        // by up to one buffer; the resize below cuts that off.
        if (got == 0 || contents.size() >= limit) break;
        contents.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    if (contents.size() > limit) contents.resize(limit);
    return contents;
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        // CR LF counts as one end, so "A\r\nB" gives two lines and "A\n\nB" three, the middle one
        // empty. A line end at the very end of the text adds no empty line.
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

uint64_t FileSize(std::string_view name) {
    std::string path = ExistingPath(name, "size of");
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) FailFile("size of", name, errno);
    return static_cast<uint64_t>(info.st_size);
}

// ---------------------------------------------------------------------------------------
// Writing

static int SystemOpen(const char* path, int flags, mode_t mode) { return open(path, flags, mode); }

// The entries are matched by position, so their order must stay that of the fields of
// FileSystemCalls. open goes through SystemOpen because it is variadic and does not fit the
// pointer's type.
static constexpr FileSystemCalls systemCalls = {SystemOpen, pwrite, write, fsync, close, rename, unlink, fchmod};

FileSystemCalls fileSystem = systemCalls;

void UseSystemFileCalls() { fileSystem = systemCalls; }

// The name of the directory entry that equals `name` without regard to case, whatever it
// is (a file, a link, a directory).
static std::optional<std::string> FindEntry(std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    struct stat info {};
    // lstat sees the entry itself, so even a link whose target is gone is found. With stat, a
    // writer would take that name for a free one.
    if (lstat(PathOf(name).c_str(), &info) == 0) return std::string(name);
    for (auto& candidate : DirectoryNames())
        if (SameName(candidate, name)) return candidate;
    return std::nullopt;
}

// A file that no one may write (no write bit at all) is read-only for this program too,
// even when it runs as root; so is one the system refuses to let it write.
static bool ReadOnly(const std::string& path, const struct stat& info) {
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(path.c_str(), W_OK) != 0;
}

[[noreturn]] static void Refuse(std::string_view operation, std::string_view name, std::string_view why) {
    throw RunTimeError{std::string(operation), std::string(name), 0, std::string(why)};
}

// What keeps a file from being written where it stands.
static WriteObstacle ObstacleOf(const std::string& path, const struct stat& info) {
    // Only information from lstat can show a link. The test comes first because a link is no
    // regular file either and would get the less exact reason.
    if (S_ISLNK(info.st_mode)) return WriteObstacle::link;
    if (!S_ISREG(info.st_mode)) return WriteObstacle::notRegular;
    if (ReadOnly(path, info)) return WriteObstacle::readOnly;
    return WriteObstacle::none;
}

std::string ObstacleText(WriteObstacle obstacle) {
    switch (obstacle) {
        case WriteObstacle::none: return {};
        case WriteObstacle::link: return "it is a symbolic link, which is never written through";
        case WriteObstacle::notRegular: return "it is not a regular file";
        case WriteObstacle::readOnly: return "it is read-only";
    }
    return {};
}

WriteObstacle ObstacleToWriting(std::string_view name) {
    auto found = FindEntry(name);
    struct stat info {};
    // An entry that vanishes between the two looks counts as absent, hence as no obstacle.
    if (!found || lstat(PathOf(*found).c_str(), &info) != 0) return WriteObstacle::none;
    return ObstacleOf(PathOf(*found), info);
}

// Closes after a failure, keeping the failure's errno for the report.
static void CloseAfterFailure(int fd) {
    int error = errno;
    fileSystem.close(fd);
    errno = error;
}

// Repeats until all bytes are written, as one call may take only part of them. On failure it
// closes fd before it throws, so a caller must not close it again.
static void WriteAll(int fd, const char* bytes, size_t count, std::string_view name) {
    while (count > 0) {
        ssize_t done = fileSystem.write(fd, bytes, count);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            // A call that returns zero sets no errno, and the report would otherwise carry a stale
            // one.
            if (done == 0) errno = EIO;
            CloseAfterFailure(fd);
            FailFile("write", name, errno);
        }
        bytes += done;
        count -= static_cast<size_t>(done);
    }
}

// Syncing a file does not by itself make its directory entry durable, so a creation or a rename is
// followed by this. Its failure is not reported.
static void SyncDirectory() {
    int dirFd = fileSystem.open(fileDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dirFd < 0) return;  // the data itself is synced; a directory that cannot be opened is no loss
    fileSystem.fsync(dirFd);
    fileSystem.close(dirFd);
}

// A contest directory that is no longer the one at its path: a write there by a relative
// path would land in the old one (deleted, or moved away), where nobody looks for it.
static void RefuseWhileMoved(std::string_view operation, std::string_view name) {
    if (DirectoryMoved()) Refuse(operation, name, "directory moved");
}

void WriteAt(std::string_view name, uint64_t offset, const void* bytes, size_t count) {
    // Must come before the open, which could otherwise create the file in the abandoned directory.
    RefuseWhileMoved("write", name);
    auto found = FindEntry(name);
    bool created = !found;
    std::string path = PathOf(found ? *found : std::string(name));
    // Without O_TRUNC the records around the written range stay. O_NOFOLLOW makes the open fail on
    // a link, also on one put there after FindEntry looked.
    int fd = fileSystem.open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) FailFile("open", name, errno);
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        CloseAfterFailure(fd);
        FailFile("open", name, errno);
    }
    // Judges the file actually opened. This catches what a successful open lets through, such as a
    // file without write bits opened by root.
    if (WriteObstacle obstacle = ObstacleOf(path, info); obstacle != WriteObstacle::none) {
        fileSystem.close(fd);
        Refuse("write", name, ObstacleText(obstacle));
    }
    auto data = static_cast<const char*>(bytes);
    size_t left = count;
    auto position = static_cast<off_t>(offset);
    while (left > 0) {
        ssize_t done = fileSystem.pwrite(fd, data, left, position);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            if (done == 0) errno = EIO;
            CloseAfterFailure(fd);
            FailFile("write", name, errno);
        }
        // After a partial write all three advance together: with 100 bytes at offset 512 and 60
        // done, 40 remain for offset 572.
        data += done;
        left -= static_cast<size_t>(done);
        position += done;
    }
    if (fileSystem.fsync(fd) != 0) {
        CloseAfterFailure(fd);
        FailFile("sync", name, errno);
    }
    // An error may surface only at close, so it is reported too. The descriptor is not closed a
    // second time.
    if (fileSystem.close(fd) != 0) FailFile("close", name, errno);
    // An existing file already has its directory entry; only a new one needs the directory synced.
    if (created) SyncDirectory();
}

std::string SetFileAside(std::string_view name) {
    auto found = FindEntry(name);
    if (!found) FailFile("set aside", name, ENOENT);
    std::string aside;
    for (int n = 1;; ++n) {
        aside = *found + ".BAD" + (n == 1 ? std::string() : std::to_string(n));
        // Looked up without regard to case and without following links, so any entry of that name
        // makes the loop go on: with X.BAD and X.BAD2 present, X becomes X.BAD3. The rename would
        // silently replace a file already there.
        if (!FindEntry(aside)) break;
    }
    if (fileSystem.rename(PathOf(*found).c_str(), PathOf(aside).c_str()) != 0) FailFile("set aside", name, errno);
    SyncDirectory();
    return aside;
}

std::string TemporaryNameOf(std::string_view name) { return std::string(name) + temporarySuffix; }

// Gives the mode the new file takes: that of the file it replaces, or 0644 for a new one.
static mode_t CheckReplaceable(const std::string& path, std::string_view name, bool exists) {
    if (!exists) return 0644;
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) FailFile("replace", name, errno);
    if (WriteObstacle obstacle = ObstacleOf(path, info); obstacle != WriteObstacle::none)
        Refuse("replace", name, ObstacleText(obstacle));
    // Keeps the set-id and sticky bits along with the nine permission bits, and drops the file
    // type.
    return info.st_mode & 07777;
}

// Builds the new contents beside the old file and swaps them in by a rename, so the name refers to
// either the whole old file or the whole new one. The temporary must be in the same directory,
// because a rename cannot cross file systems. Each failure before the rename succeeds removes the
// temporary and throws.
void ReplaceFile(std::string_view name, std::string_view contents) {
    RefuseWhileMoved("replace", name);
    auto found = FindEntry(name);
    // Uses the spelling on disk, so that the rename replaces that entry and does not add a second
    // one differing only in case.
    std::string finalPath = PathOf(found ? *found : std::string(name));
    mode_t mode = CheckReplaceable(finalPath, name, found.has_value());
    std::string tempPath = TemporaryNameOf(finalPath);
    // A leftover would make the O_EXCL open below fail with EEXIST.
    fileSystem.unlink(tempPath.c_str());  // a leftover of an earlier run, if any
    // Created afresh (never through a link of that name) and private until it has its mode.
    int fd = fileSystem.open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                             found ? 0600 : 0644);
    if (fd < 0) FailFile("create", TemporaryNameOf(name), errno);
    auto failed = [&](std::string_view operation) {
        // Saved first, because unlink may change errno. For the same reason the callers close
        // through CloseAfterFailure.
        int error = errno;
        fileSystem.unlink(tempPath.c_str());
        FailFile(operation, name, error);
    };
    // Set only when a file is replaced: fchmod ignores the umask, while a new file keeps the 0644
    // that the umask has narrowed at creation.
    if (found && fileSystem.fchmod(fd, mode) != 0) {
        CloseAfterFailure(fd);
        failed("set the mode of");
    }
    try {
        WriteAll(fd, contents.data(), contents.size(), name);
    } catch (...) {
        // WriteAll has already closed the descriptor, so only the temporary is left to remove.
        fileSystem.unlink(tempPath.c_str());
        throw;
    }
    // The sync must precede the rename. In the other order a crash could leave the final name on
    // contents that never reached the disk.
    if (fileSystem.fsync(fd) != 0) {
        CloseAfterFailure(fd);
        failed("sync");
    }
    if (fileSystem.close(fd) != 0) failed("close");
    if (fileSystem.rename(tempPath.c_str(), finalPath.c_str()) != 0) failed("rename");
    SyncDirectory();
}

int RemoveTemporaryFiles(const std::vector<std::string>& names) {
    int removed = 0;
    for (const std::string& name : ListFiles(std::string("*") + temporarySuffix)) {
        bool own = false;
        // The whole name must match: for the name LOG, log.tmp~ is removed, while OTHER.tmp~
        // stays.
        for (const std::string& file : names) own = own || SameName(name, TemporaryNameOf(file));
        struct stat info {};
        if (!own || lstat(PathOf(name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if (fileSystem.unlink(PathOf(name).c_str()) == 0) ++removed;
    }
    return removed;
}

void CheckDirectoryWritable() {
    const std::string probe = PathOf(".probe-" + std::to_string(getpid()) + temporarySuffix);
    // Process ids are used again, so a killed run may have left a probe of this very name, which
    // would fail the O_EXCL open.
    fileSystem.unlink(probe.c_str());
    int fd = fileSystem.open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) FailFile("write in", fileDirectory, errno);
    // One block: what a contact needs on a disk that has no room left in the log's last one.
    static const char block[4096] = {};
    int error = 0;
    ssize_t done = fileSystem.write(fd, block, sizeof block);
    // A short write sets no errno; 1000 of 4096 bytes written is taken as a full disk.
    if (done != static_cast<ssize_t>(sizeof block))
        error = done < 0 ? errno : ENOSPC;
    else if (fileSystem.fsync(fd) != 0)
        error = errno;
    fileSystem.close(fd);
    fileSystem.unlink(probe.c_str());
    // Thrown only after the probe is closed and removed. The error waits in its own variable,
    // since those calls may change errno.
    if (error != 0) FailFile("write in", fileDirectory, error);
}

// ---------------------------------------------------------------------------------------
// The contest's lock

static int lockFd = -1;

long LockContestFile(std::string_view name) {
    // An flock lock belongs to the open file, not to the process, so a second lock through a new
    // descriptor would collide with the program's own. This also means that a failed call leaves
    // no earlier lock held.
    UnlockContestFile();
    auto found = FindEntry(name);
    std::string path = PathOf(found ? *found : std::string(name));
    // Opened for reading only: a descriptor open for writing would keep the file system
    // from being remounted read-only while the program runs.
    int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) FailFile("open", name, errno);
    // LOCK_NB returns at once when another holder has the lock, where a plain flock would wait for
    // it.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // The descriptor must stay open as long as the lock is wanted, so it is kept here and not
        // closed.
        lockFd = fd;
        // The holder's process id, for the message of a second start.
        int pidFd = open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
        // The file is truncated only once the lock is held; a start that loses must not wipe the
        // holder's id. Closing this second descriptor does not release the lock, which hangs on
        // the first one.
        if (pidFd >= 0) {
            std::string pid = std::to_string(getpid()) + "\n";
            if (write(pidFd, pid.data(), pid.size()) < 0) {
                // the lock holds all the same; a second start just cannot name the holder
            }
            close(pidFd);
        }
        return 0;
    }
    // Saved before the read and the close, which may overwrite it.
    int error = errno;
    char text[32] = {};
    // One byte less than the buffer keeps a terminating zero for strtol. "4711\n" gives 4711; an
    // empty file, as between the holder's lock and its write, gives -1.
    ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (error != EWOULDBLOCK) FailFile("lock", name, error);
    long pid = got > 0 ? std::strtol(text, nullptr, 10) : 0;
    return pid > 0 ? pid : -1;
}

void UnlockContestFile() {
    if (lockFd >= 0) close(lockFd);  // closing the descriptor gives the lock back
    lockFd = -1;
}

// ---------------------------------------------------------------------------------------
// The directory's identity

static dev_t directoryDevice = 0;
static ino_t directoryInode = 0;

void RememberDirectory() {
    struct stat info {};
    if (stat(fileDirectory.c_str(), &info) != 0) FailFile("look at", fileDirectory, errno);
    directoryDevice = info.st_dev;
    directoryInode = info.st_ino;
    char* real = realpath(fileDirectory.c_str(), nullptr);
    // The absolute path is needed because "." keeps meaning the old directory after that has been
    // moved. If realpath fails, the directory is kept as it was given.
    directoryPath = real ? std::string(real) : fileDirectory;
    std::free(real);
}

bool DirectoryMoved() {
    // Before RememberDirectory there is nothing to compare with, so writes are not held back.
    if (directoryPath.empty()) return false;
    struct stat info {};
    if (stat(directoryPath.c_str(), &info) != 0) return true;
    // Both numbers are compared, because an inode number is unique only within its own device.
    return info.st_dev != directoryDevice || info.st_ino != directoryInode;
}

void UseDirectoryAtPath() {
    struct stat info {};
    if (stat(directoryPath.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        FailFile("go to", directoryPath, errno == 0 ? ENOTDIR : errno);
    // A relative contest directory ("." of the real program) is the working directory:
    // the program moves to the one now at the path.
    if (!fileDirectory.empty() && fileDirectory[0] != '/' && chdir(directoryPath.c_str()) != 0)
        FailFile("go to", directoryPath, errno);
    // Taken over only after the move has succeeded: if chdir fails, the old identity stays and
    // DirectoryMoved goes on refusing writes.
    directoryDevice = info.st_dev;
    directoryInode = info.st_ino;
}

const std::string& DirectoryPath() { return directoryPath; }

// ---------------------------------------------------------------------------------------
// The rescue file

void AppendToPath(const std::string& path, std::string_view bytes) {
    // The path is used exactly as given, without the lookup regardless of case. O_APPEND puts each
    // write at the current end of the file, so earlier contents stay.
    int fd = fileSystem.open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) FailFile("open", path, errno);
    WriteAll(fd, bytes.data(), bytes.size(), path);
    if (fileSystem.fsync(fd) != 0) {
        CloseAfterFailure(fd);
        FailFile("sync", path, errno);
    }
    if (fileSystem.close(fd) != 0) FailFile("close", path, errno);
    std::string parent = path.substr(0, path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/'));
    // The cut gives "/a" for "/a/b" but nothing for both "/b" and "b"; the first character tells
    // the root from the working directory.
    if (parent.empty()) parent = path[0] == '/' ? "/" : ".";
    int dirFd = fileSystem.open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    // The bytes themselves are already synced, so a parent that cannot be opened is not treated as
    // a failure.
    if (dirFd < 0) return;
    fileSystem.fsync(dirFd);
    fileSystem.close(dirFd);
}
