// The contest directory: every file of the system lives in one directory (the current one
// for the real program, a scratch directory in tests). Names are looked up without regard
// to case; new files get the name as the system forms it. Writing never leaves a half
// file where a good one was: a record is written in place and synced, a whole file is
// written to a temporary file, synced and renamed over the old one.
// Every failure throws RunTimeError (platform.h) naming the operation, the file and errno.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Directory that holds the contest files ("." unless set).
void SetFileDirectory(const std::string& directory);
const std::string& FileDirectory();
// The path of a name inside the contest directory.
std::string PathOf(std::string_view name);

// The name of the existing file that equals `name` without regard to case.
std::optional<std::string> FindFile(std::string_view name);
bool FileExists(std::string_view name);
// Names of the directory entries matching a pattern such as "*.PAR" ("*" and "?", without
// regard to case), in directory order; "." and ".." are left out.
std::vector<std::string> ListFiles(std::string_view pattern);
// Free bytes on the drive that holds the contest directory.
uint64_t FreeDiskBytes();

// Whole contents of an existing file (found without regard to case).
std::string ReadWholeFile(std::string_view name);
// The same for a file the program can start without: nothing when it is missing or cannot
// be read (a directory, no permission, a read error), where ReadWholeFile ends the program.
std::optional<std::string> ReadFileIfAny(std::string_view name);
// A file that holds a secret (a password): read only when it is a regular file that its
// owner alone may read or write (mode 0600 or stricter), from the descriptor whose mode was
// checked, so that a file swapped in between is not read. `path` is as given (not looked up
// in the contest directory); at most 64 KiB are read. Otherwise nothing, with `mode` set to
// the file's permission bits when it was found but others may read it (-1 when it is
// missing or cannot be read).
std::optional<std::string> ReadPrivateFile(const std::string& path, int& mode);
// Splits text into lines at CR LF, LF or CR; the line ends are not kept.
std::vector<std::string> SplitLines(std::string_view text);
// Size in bytes of an existing file.
uint64_t FileSize(std::string_view name);

// What keeps the file (found without regard to case, seen without following a link) from
// being written where it stands; none when it can be or is not there.
enum class WriteObstacle { none, link, notRegular, readOnly };
WriteObstacle ObstacleToWriting(std::string_view name);
// For the operator: "it is a symbolic link, which is never written through", ...
std::string ObstacleText(WriteObstacle obstacle);

// Writes bytes at an offset of the file (created when missing, never truncated), syncs
// them to the disk and closes the file. Never follows a link; a file that is read-only
// (no write bit, even for root) or no regular file is refused.
void WriteAt(std::string_view name, uint64_t offset, const void* bytes, size_t count);
// Replaces the file by `contents` atomically: temporary file (name + temporarySuffix),
// sync, rename, sync directory. The new file keeps the old one's mode; a file that
// WriteAt would refuse (a link, read-only, no regular file) is not replaced. On any
// failure the old file stands as it was and the temporary file is gone.
// Both refuse (RunTimeError, "directory moved") while the contest directory is no longer
// the one at its path (DirectoryMoved below).
void ReplaceFile(std::string_view name, std::string_view contents);

// Renames a damaged file out of the program's way, kept for the operator: NAME.BAD, or
// NAME.BAD2, NAME.BAD3 ... when that is taken (an earlier damaged copy is never replaced).
// Gives the new name; throws RunTimeError when the rename fails.
std::string SetFileAside(std::string_view name);

// The temporary files of ReplaceFile end in this; a kill in the middle leaves one behind.
inline constexpr const char* temporarySuffix = ".tmp~";
std::string TemporaryNameOf(std::string_view name);
// Removes the temporary files (name + temporarySuffix, found without regard to case) of
// the given names that are regular files; gives how many. The temporaries of other names
// (another contest's rewrite in flight, an operator's own file) are left alone.
int RemoveTemporaryFiles(const std::vector<std::string>& names);
// Writes, syncs and removes one block in the directory: throws RunTimeError ("write in"
// the directory) when it is read-only or full. The probe's name holds the process id, so
// that two programs probing one directory never remove each other's probe.
void CheckDirectoryWritable();

// One program holds a contest at a time: an advisory lock (flock) on the lock file `name`
// in the directory, created when missing and never removed (a removed lock file would let
// two programs lock two different files of one name). The holder writes its process id
// into it. The kernel releases the lock when the program ends, also by a crash. Gives 0
// once the lock is held, else the process id of the program holding it (-1 when the file
// does not say); throws RunTimeError when the file cannot be opened.
long LockContestFile(std::string_view name);
// Gives the lock back (the end of a run in tests; the real program lets the kernel do it).
void UnlockContestFile();

// The contest directory's identity (device and inode), taken at start: a directory
// deleted or moved away while the program runs, and made again at its path, is a
// different one, and every write by a relative path would go to the old one.
void RememberDirectory();
// Whether the directory at the contest directory's path is no longer the one remembered
// (or none is there): writes must not go on as if nothing happened.
bool DirectoryMoved();
// Binds the program to the directory now at the path (the real program's "." follows it)
// and remembers it; throws RunTimeError when there is none.
void UseDirectoryAtPath();
// The absolute path of the contest directory as it was at start.
const std::string& DirectoryPath();

// Appends bytes to the file at `path` (a full path, created 0600 when missing, never
// through a link), syncs it and the directory that holds it. For the rescue file, which
// may lie outside the contest directory.
void AppendToPath(const std::string& path, std::string_view bytes);

// The system calls under every write above. The program uses the system's own; tests put
// theirs in to watch the calls (a sync before a rename) and to make any one of them fail.
struct FileSystemCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*pwrite)(int fd, const void* bytes, size_t count, off_t offset);
    ssize_t (*write)(int fd, const void* bytes, size_t count);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
    int (*fchmod)(int fd, mode_t mode);
};
extern FileSystemCalls fileSystem;
// Puts the system's own calls back.
void UseSystemFileCalls();

[[noreturn]] void FailFile(std::string_view operation, std::string_view name, int error);
