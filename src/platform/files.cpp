// Contest directory services on POSIX.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/platform.h"

static std::string fileDirectory = ".";

void SetFileDirectory(const std::string& directory) { fileDirectory = directory; }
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
    if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    struct stat info {};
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
    return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}

static std::string ExistingPath(std::string_view name, std::string_view operation) {
    auto found = FindFile(name);
    if (!found) FailFile(operation, name, ENOENT);
    return PathOf(*found);
}

std::string ReadWholeFile(std::string_view name) {
    std::string path = ExistingPath(name, "open");
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) FailFile("open", name, errno);
    std::string contents;
    char buffer[65536];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            close(fd);
            FailFile("read", name, error);
        }
        if (got == 0) break;
        contents.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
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

static void WriteAll(int fd, const char* bytes, size_t count, std::string_view name) {
    while (count > 0) {
        ssize_t done = write(fd, bytes, count);
        if (done < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            close(fd);
            FailFile("write", name, error);
        }
        bytes += done;
        count -= static_cast<size_t>(done);
    }
}

static void SyncDirectory() {
    int dirFd = open(fileDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;  // the data itself is synced; a directory that cannot be opened is no loss
    fsync(dirFd);
    close(dirFd);
}

void WriteAt(std::string_view name, uint64_t offset, const void* bytes, size_t count) {
    auto found = FindFile(name);
    bool created = !found;
    std::string path = PathOf(found ? *found : std::string(name));
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) FailFile("open", name, errno);
    auto data = static_cast<const char*>(bytes);
    size_t left = count;
    auto position = static_cast<off_t>(offset);
    while (left > 0) {
        ssize_t done = pwrite(fd, data, left, position);
        if (done < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            close(fd);
            FailFile("write", name, error);
        }
        data += done;
        left -= static_cast<size_t>(done);
        position += done;
    }
    if (fsync(fd) != 0) {
        int error = errno;
        close(fd);
        FailFile("sync", name, error);
    }
    if (close(fd) != 0) FailFile("close", name, errno);
    if (created) SyncDirectory();
}

void ReplaceFile(std::string_view name, std::string_view contents) {
    auto found = FindFile(name);
    std::string finalPath = PathOf(found ? *found : std::string(name));
    std::string tempPath = finalPath + ".tmp~";
    int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) FailFile("create", name, errno);
    try {
        WriteAll(fd, contents.data(), contents.size(), name);
    } catch (...) {
        unlink(tempPath.c_str());
        throw;
    }
    if (fsync(fd) != 0) {
        int error = errno;
        close(fd);
        unlink(tempPath.c_str());
        FailFile("sync", name, error);
    }
    if (close(fd) != 0) {
        int error = errno;
        unlink(tempPath.c_str());
        FailFile("close", name, error);
    }
    if (rename(tempPath.c_str(), finalPath.c_str()) != 0) {
        int error = errno;
        unlink(tempPath.c_str());
        FailFile("rename", name, error);
    }
    SyncDirectory();
}
