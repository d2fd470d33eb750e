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
void ReplaceFile(std::string_view name, std::string_view contents);

// The temporary files of ReplaceFile end in this; a kill in the middle leaves one behind.
inline constexpr const char* temporarySuffix = ".tmp~";
std::string TemporaryNameOf(std::string_view name);
// Removes the regular files of the directory whose names end in temporarySuffix; gives
// how many.
int RemoveTemporaryFiles();
// Writes, syncs and removes one block in the directory: throws RunTimeError ("write in"
// the directory) when it is read-only or full.
void CheckDirectoryWritable();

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
