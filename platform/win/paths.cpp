#include "win/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "win/cp1252.h"

namespace win {
namespace fs = std::filesystem;
namespace {

// One folder's entries, keyed by the folded name; several real names may
// fold alike, kept sorted so the choice among them is stable.
using Names = std::map<std::u16string, std::vector<std::string>>;

// A folder's names and the change time they were read at: a miss rereads
// the folder only when an entry came or went since.
struct Listing {
    Names names;
    struct timespec changed {};
    struct timespec readAt {};
};

std::mutex g_mutex;
std::map<std::string, Listing> g_listings;

struct timespec ChangeTime(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return {};
    return st.st_mtim;
}

// The listing still holds when the folder's time is the one it was read
// at and that time was already a second old then: a change within the file
// system's time grain of the read could otherwise keep the time unchanged.
bool StillHolds(const Listing& listing, const struct timespec& now) {
    return listing.changed.tv_sec != 0 && listing.changed.tv_sec == now.tv_sec &&
           listing.changed.tv_nsec == now.tv_nsec && listing.readAt.tv_sec > listing.changed.tv_sec + 1;
}

std::u16string Fold(std::string_view utf8) {
    std::u16string s = Utf8ToUtf16(utf8);
    for (char16_t& c : s) c = FoldCase(c);
    return s;
}

Listing ReadFolder(const std::string& folder) {
    Listing listing;
    // Taken before the read, so an entry made during it shows as a change.
    listing.changed = ChangeTime(folder);
    clock_gettime(CLOCK_REALTIME, &listing.readAt);
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        listing.names[Fold(name)].push_back(name);
    }
    for (auto& entry : listing.names) std::sort(entry.second.begin(), entry.second.end());
    return listing;
}

// The real name in folder for component, or "" when there is none.
std::string MatchInFolder(const std::string& folder, const std::string& component) {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::u16string key = Fold(component);
    auto cached = g_listings.find(folder);
    bool fresh = cached == g_listings.end();
    if (fresh) cached = g_listings.emplace(folder, ReadFolder(folder)).first;
    auto hit = cached->second.names.find(key);
    if (hit == cached->second.names.end() && !fresh && !StillHolds(cached->second, ChangeTime(folder))) {
        cached->second = ReadFolder(folder);
        hit = cached->second.names.find(key);
    }
    if (hit == cached->second.names.end()) return std::string();
    const std::vector<std::string>& names = hit->second;
    bool exact = std::find(names.begin(), names.end(), component) != names.end();
    return exact ? component : names.front();
}

std::string ToUtf8Path(std::string_view path) {
    return IsValidUtf8(path) ? std::string(path) : Cp1252ToUtf8(path);
}

const std::string& ExecutableFolder() {
    static const std::string folder = [] {
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        return ec ? std::string(".") : exe.parent_path().string();
    }();
    return folder;
}

void AppendComponent(std::string& path, const std::string& component) {
    if (path.empty() || path.back() != '/') path += '/';
    path += component;
}

}  // namespace

std::string InstallPath() {
    const char* env = std::getenv("QOVA_INSTALL_PATH");
    std::string path = env && *env ? std::string(env) : ExecutableFolder();
    std::error_code ec;
    if (path.empty() || path[0] != '/') path = fs::absolute(path, ec).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string ResolvePath(std::string_view windowsPath) {
    std::string path = ToUtf8Path(windowsPath);
    std::replace(path.begin(), path.end(), '\\', '/');
    std::string result = !path.empty() && path[0] == '/' ? std::string("/") : InstallPath();
    bool folderExists = true;  // past a missing folder nothing can match
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos) next = path.size();
        std::string component = path.substr(pos, next - pos);
        pos = next + 1;
        if (component.empty() || component == ".") continue;
        if (component == "..") {
            size_t slash = result.find_last_of('/');
            if (slash != std::string::npos) result.erase(slash == 0 ? 1 : slash);
            folderExists = true;
            continue;
        }
        std::string real = folderExists ? MatchInFolder(result, component) : std::string();
        if (real.empty()) {
            real = component;
            folderExists = false;
        }
        AppendComponent(result, real);
    }
    return result;
}

FILE* FOpen(std::string_view windowsPath, const char* mode) {
    const std::string path = ResolvePath(windowsPath);
    if (mode[0] != 'r' || std::strchr(mode, '+')) return std::fopen(path.c_str(), mode);
    // A device or a pipe may never end or block the open itself, and a
    // folder has no bytes: reads take regular files only. The open does not
    // wait, so a pipe is turned away like the rest.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, O_RDONLY) != 0) {
        ::close(fd);
        return nullptr;
    }
    FILE* file = ::fdopen(fd, mode);
    if (!file) ::close(fd);
    return file;
}

bool IsRegularFile(std::string_view windowsPath) {
    struct stat st;
    return stat(ResolvePath(windowsPath).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool StampOfFile(std::string_view windowsPath, FileStamp& stamp) {
    struct stat st;
    if (stat(ResolvePath(windowsPath).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    stamp.device = uint64_t(st.st_dev);
    stamp.number = uint64_t(st.st_ino);
    stamp.size = uint64_t(st.st_size);
    stamp.modified_ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec);
    return true;
}

bool MatchWildcard(std::string_view pattern, std::string_view name) {
    std::u16string p = Fold(ToUtf8Path(pattern));
    std::u16string n = Fold(ToUtf8Path(name));
    if (p == u"*.*") return true;
    // Greedy match with one backtrack point: the last '*' seen.
    size_t pi = 0, ni = 0, star = std::u16string::npos, mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == u'?' || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == u'*') {
            star = pi++;
            mark = ni;
        } else if (star != std::u16string::npos) {
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == u'*') ++pi;
    return pi == p.size();
}

std::vector<std::string> FindFiles(std::string_view windowsPattern) {
    std::string pattern(windowsPattern);
    std::replace(pattern.begin(), pattern.end(), '\\', '/');
    size_t slash = pattern.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
    std::string mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    std::string real = ResolvePath(folder);

    std::vector<std::pair<std::u16string, std::string>> found;
    std::error_code ec;
    for (fs::directory_iterator it(real, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError)) continue;
        std::string name = it->path().filename().string();
        if (MatchWildcard(mask, name)) found.emplace_back(Fold(name), Utf8ToCp1252(name));
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    names.reserve(found.size());
    for (auto& f : found) names.push_back(std::move(f.second));
    return names;
}

namespace {

// Entries of a real folder, by folded name; the folders among them apart.
struct FoldedEntries {
    std::map<std::u16string, std::vector<std::string>> names;
    std::vector<std::string> folders;
};

FoldedEntries ListFolded(const std::string& real) {
    FoldedEntries entries;
    std::error_code ec;
    for (fs::directory_iterator it(real, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        entries.names[Fold(name)].push_back(name);
        std::error_code typeError;
        if (it->is_directory(typeError)) entries.folders.push_back(name);
    }
    for (auto& entry : entries.names) std::sort(entry.second.begin(), entry.second.end());
    std::sort(entries.folders.begin(), entries.folders.end());
    return entries;
}

std::string Joined(const std::string& relative, const std::string& name) {
    return relative.empty() ? name : relative + "/" + name;
}

void NoteClashes(const std::string& relative, const std::vector<std::string>& names,
                 std::vector<SpellingClash>& clashes) {
    for (size_t k = 1; k < names.size(); ++k) clashes.push_back({Joined(relative, names[0]), Joined(relative, names[k])});
}

// Every clash in the folder and, when deep, below it; symbolic links to
// folders are followed only as far as the depth allows.
void ClashesBelow(const std::string& real, const std::string& relative, bool deep, int depth,
                  std::vector<SpellingClash>& clashes) {
    const FoldedEntries entries = ListFolded(real);
    for (const auto& entry : entries.names) NoteClashes(relative, entry.second, clashes);
    if (!deep || depth >= 16) return;
    for (const std::string& folder : entries.folders)
        ClashesBelow(real + "/" + folder, Joined(relative, folder), deep, depth + 1, clashes);
}

}  // namespace

std::vector<SpellingClash> FindSpellingClashes(std::string_view windowsFolder, bool deep) {
    std::string path = ToUtf8Path(windowsFolder);
    std::replace(path.begin(), path.end(), '\\', '/');
    // Every spelling of each component is followed, so that a clash further
    // down either one is found too.
    std::vector<std::pair<std::string, std::string>> at = {{InstallPath(), std::string()}};
    std::vector<SpellingClash> clashes;
    size_t pos = 0;
    while (pos < path.size() && !at.empty()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos) next = path.size();
        const std::string component = path.substr(pos, next - pos);
        pos = next + 1;
        if (component.empty() || component == ".") continue;
        std::vector<std::pair<std::string, std::string>> below;
        for (const auto& [real, relative] : at) {
            const FoldedEntries entries = ListFolded(real);
            const auto found = entries.names.find(Fold(component));
            if (found == entries.names.end()) continue;
            NoteClashes(relative, found->second, clashes);
            for (const std::string& name : found->second)
                if (std::binary_search(entries.folders.begin(), entries.folders.end(), name))
                    below.push_back({real + "/" + name, Joined(relative, name)});
        }
        at = std::move(below);
    }
    for (const auto& [real, relative] : at) ClashesBelow(real, relative, deep, 0, clashes);
    std::sort(clashes.begin(), clashes.end());
    clashes.erase(std::unique(clashes.begin(), clashes.end()), clashes.end());
    return clashes;
}

bool FileExists(std::string_view windowsPath) {
    struct stat st;
    return stat(ResolvePath(windowsPath).c_str(), &st) == 0;
}

bool CreateFolder(std::string_view windowsPath) {
    std::error_code ec;
    fs::path path = ResolvePath(windowsPath);
    fs::create_directories(path, ec);
    return fs::is_directory(path, ec);
}

bool RemoveFile(std::string_view windowsPath) {
    return std::remove(ResolvePath(windowsPath).c_str()) == 0;
}

bool RenameFile(std::string_view fromWindowsPath, std::string_view toWindowsPath) {
    return std::rename(ResolvePath(fromWindowsPath).c_str(), ResolvePath(toWindowsPath).c_str()) == 0;
}

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

void ClearPathCache() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_listings.clear();
}

}  // namespace win
