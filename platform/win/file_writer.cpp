// Files written beside their target, synced, then renamed over it.
#include "win/file_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "win/paths.h"

namespace win {
namespace {

std::atomic<unsigned> g_serial{0};
thread_local int g_lastFailure = 0;

// A name no other writer (thread or process) uses at the same moment.
std::string TemporaryName(const std::string& target) {
    return target + "." + std::to_string(getpid()) + "-" + std::to_string(++g_serial) + ".tmp";
}

// The rename is only durable once the folder's entry is on disk too.
// Some file systems cannot sync a folder (EINVAL); nothing more can be done
// there.
bool SyncFolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fsync(fd) == 0 || errno == EINVAL;
    close(fd);
    return ok;
}

// The process id of a temporary file of the target's ("<target>.<pid>-<n>.tmp"),
// or 0 when the name is not one.
pid_t WriterOf(const std::string& name, const std::string& targetName) {
    const std::string suffix = ".tmp";
    if (name.size() <= targetName.size() + 1 + suffix.size() || name.compare(0, targetName.size(), targetName) != 0 ||
        name[targetName.size()] != '.' || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return 0;
    const std::string middle = name.substr(targetName.size() + 1, name.size() - targetName.size() - 1 - suffix.size());
    const size_t dash = middle.find('-');
    if (dash == 0 || dash == std::string::npos || dash + 1 == middle.size() ||
        middle.find_first_not_of("0123456789-") != std::string::npos || middle.find('-', dash + 1) != std::string::npos ||
        dash > 9)
        return 0;
    return static_cast<pid_t>(std::stol(middle.substr(0, dash)));
}

// Temporary files that a writer killed before its rename left beside the
// target. Those of a process still running may be in use and stay.
void RemoveLeftTemporaries(const std::string& target) {
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string targetName = slash == std::string::npos ? target : target.substr(slash + 1);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
        const pid_t writer = WriterOf(entry->d_name, targetName);
        if (writer <= 0 || writer == getpid() || kill(writer, 0) == 0 || errno == EPERM) continue;
        unlink((folder + "/" + entry->d_name).c_str());
    }
    closedir(dir);
}

}  // namespace

FileWriter::FileWriter(std::string_view windowsPath)
    : target_(ResolvePath(windowsPath)), temporary_(TemporaryName(target_)) {
    RemoveLeftTemporaries(target_);
    int fd = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        NoteWriteFailure();
        return;
    }
    // A replaced file keeps its permissions.
    struct stat st;
    if (stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) fchmod(fd, st.st_mode & 07777);
    file_ = fdopen(fd, "wb");
    if (!file_) {
        NoteWriteFailure();
        close(fd);
        unlink(temporary_.c_str());
    }
}

FileWriter::~FileWriter() { Abandon(); }

bool FileWriter::Commit() {
    if (!file_) return false;
    errno = 0;
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    ok = ok && fsync(fileno(file_)) == 0;
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    ok = ok && std::rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!ok) {
        NoteWriteFailure();
        unlink(temporary_.c_str());
        return false;
    }
    if (SyncFolderOf(target_)) return true;
    NoteWriteFailure();
    return false;
}

void FileWriter::Abandon() {
    if (!file_) return;
    std::fclose(file_);
    file_ = nullptr;
    unlink(temporary_.c_str());
}

bool WriteFileSafely(std::string_view windowsPath, const std::function<bool(FILE*)>& write) {
    FileWriter writer(windowsPath);
    if (!writer.File()) return false;
    errno = 0;
    if (!write(writer.File())) {
        NoteWriteFailure();
        return false;
    }
    return writer.Commit();
}

bool WriteFileSafely(std::string_view windowsPath, const void* bytes, size_t size) {
    return WriteFileSafely(windowsPath, [&](FILE* file) {
        return size == 0 || std::fwrite(bytes, 1, size, file) == size;
    });
}

// A step that set no errno still failed.
void NoteWriteFailure() { g_lastFailure = errno != 0 ? errno : EIO; }

std::string LastWriteFailure() { return g_lastFailure != 0 ? std::strerror(g_lastFailure) : "the file could not be written"; }

}  // namespace win
