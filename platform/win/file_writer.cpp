// Files written beside their target, synced, then renamed over it.
#include "win/file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "win/paths.h"

namespace win {
namespace {

std::atomic<unsigned> g_serial{0};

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

}  // namespace

FileWriter::FileWriter(std::string_view windowsPath)
    : target_(ResolvePath(windowsPath)), temporary_(TemporaryName(target_)) {
    int fd = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return;
    // A replaced file keeps its permissions.
    struct stat st;
    if (stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) fchmod(fd, st.st_mode & 07777);
    file_ = fdopen(fd, "wb");
    if (!file_) {
        close(fd);
        unlink(temporary_.c_str());
    }
}

FileWriter::~FileWriter() { Abandon(); }

bool FileWriter::Commit() {
    if (!file_) return false;
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    ok = ok && fsync(fileno(file_)) == 0;
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    ok = ok && std::rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!ok) {
        unlink(temporary_.c_str());
        return false;
    }
    return SyncFolderOf(target_);
}

void FileWriter::Abandon() {
    if (!file_) return;
    std::fclose(file_);
    file_ = nullptr;
    unlink(temporary_.c_str());
}

bool WriteFileSafely(std::string_view windowsPath, const std::function<bool(FILE*)>& write) {
    FileWriter writer(windowsPath);
    if (!writer.File() || !write(writer.File())) return false;
    return writer.Commit();
}

bool WriteFileSafely(std::string_view windowsPath, const void* bytes, size_t size) {
    return WriteFileSafely(windowsPath, [&](FILE* file) {
        return size == 0 || std::fwrite(bytes, 1, size, file) == size;
    });
}

}  // namespace win
