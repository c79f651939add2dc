#pragma once
// The installation folder and the one resolver every file access goes
// through.
//
// The game names its files as Windows paths relative to the installation
// folder, with backslashes and any letter case ("Data\\Base\\GE_Units.txt").
// ResolvePath turns such a path into a real one: backslashes become
// slashes, repeated separators fold, and each component is matched against
// its folder's listing without regard to case (listings are cached; a miss
// re-reads the folder once, so files made since are found). Where nothing
// matches, the component keeps the case it was given, so a file the game
// writes is created under the name it asked for.
//
// Narrow paths are code page 1252 like all of the game's narrow text; they
// become UTF-8 on disk. A path that is already well-formed UTF-8 (plain
// ASCII included) is taken as it stands.
#include <cstdint>
#include <compare>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace win {

// The "Install Path" of the game: QOVA_INSTALL_PATH when set and not empty,
// else the folder that holds the executable. No trailing slash.
std::string InstallPath();

// Relative paths are taken from the installation folder (which start-up also
// makes the working folder); a path starting with a separator is absolute.
std::string ResolvePath(std::string_view windowsPath);

// For reading: the game writes its files with WriteFileSafely
// (win/file_writer.h). A read ("r" without "+") opens a regular file only:
// a device, a pipe or a folder gives null at once.
FILE* FOpen(std::string_view windowsPath, const char* mode);

// The names (no folder, code page 1252) of the files matching a pattern
// whose last component may hold '*' and '?' ("game\\battles\\*.btl"),
// sorted without regard to case so the order is the same on every machine.
// Folders are not listed.
std::vector<std::string> FindFiles(std::string_view windowsPattern);

// Two entries of one folder whose names fold alike, as paths relative to
// the installation with '/' ("Data/Base", "data/Base"): the resolver would
// take one of them by the spelling it was asked for, so two ways of naming
// one file could read two files.
struct SpellingClash {
    std::string first, second;
    auto operator<=>(const SpellingClash&) const = default;
};
// The clashes on the way to the folder (a relative Windows path), in the
// folder and, when deep, in every folder below it. Sorted; each once.
std::vector<SpellingClash> FindSpellingClashes(std::string_view windowsFolder, bool deep);

// Case-insensitive wildcard match of one file name ("*.*" matches all).
bool MatchWildcard(std::string_view pattern, std::string_view name);

bool FileExists(std::string_view windowsPath);
// There and a regular file (not a folder, device or pipe).
bool IsRegularFile(std::string_view windowsPath);
// What tells one version of a file from another: the file itself (device
// and number: a file written beside and renamed over is a new one), its
// size and its time.
struct FileStamp {
    uint64_t device = 0, number = 0, size = 0;
    int64_t modified_ns = 0;
    bool operator==(const FileStamp&) const = default;
};
// False (stamp left alone) when the path is no regular file.
bool StampOfFile(std::string_view windowsPath, FileStamp& stamp);
// Creates the folder and any missing parents; true when it exists after.
bool CreateFolder(std::string_view windowsPath);
bool RemoveFile(std::string_view windowsPath);
// Renames over an existing target in one step (for writing files beside
// their target first).
bool RenameFile(std::string_view fromWindowsPath, std::string_view toWindowsPath);

// True for a bare file name that stays in its folder: not empty, no
// separator, drive colon or NUL, and not "." or "..". Names read from files
// or packets must pass this before they become part of a path.
bool IsPlainFileName(std::string_view name);

// Forgets every cached listing.
void ClearPathCache();

}  // namespace win
