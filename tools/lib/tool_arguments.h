#pragma once
// The command line every tool shares: file arguments as absolute paths, the
// check of a file or folder named to a tool before anything reads it, and
// the one-line answers on standard output with their exit statuses: 1 for
// bad input (a file that is missing, a folder, unreadable or damaged), 2
// for bad usage (a command, option or count the tool does not take).
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace tool {

constexpr int kBadInput = 1;
constexpr int kBadUsage = 2;

// An empty name shows as "" rather than vanishing from the line.
inline std::string Shown(const std::string& path) { return path.empty() ? "\"\"" : path; }

// "TOOL: PATH: TEXT"; exit status 1.
inline int Fail(const char* tool, const std::string& path, const std::string& text) {
    std::printf("%s: %s: %s\n", tool, Shown(path).c_str(), text.c_str());
    return kBadInput;
}

// "TOOL: TEXT" for what names no file; exit status 2.
inline int UsageError(const char* tool, const std::string& text) {
    std::printf("%s: %s\n", tool, text.c_str());
    return kBadUsage;
}

// Why a file (or folder) named for reading cannot be read; empty when it can.
inline std::string ReadProblem(const std::string& path, bool folder) {
    namespace fs = std::filesystem;
    if (path.empty()) return folder ? "the folder name is empty" : "the file name is empty";
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found) return folder ? "no such folder" : "no such file";
    if (ec) return "cannot be read (" + ec.message() + ")";
    if (fs::is_directory(status) != folder) return folder ? "is a file, not a folder" : "is a folder, not a file";
    if (folder) return "";
    // A device or a pipe may never end, or hold the open itself.
    if (!fs::is_regular_file(status)) return "is not a regular file";
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return "cannot be read";
    std::fclose(file);
    return "";
}
inline std::string InputFileProblem(const std::string& path) { return ReadProblem(path, false); }
inline std::string InputFolderProblem(const std::string& path) { return ReadProblem(path, true); }

// Why a file cannot be written at that name; empty when it may be tried.
inline std::string OutputFileProblem(const std::string& path) {
    if (path.empty()) return "the file name is empty";
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return "is a folder, not a file";
    return "";
}

// Why files cannot be written into the folder (made when missing); empty
// when they may be tried.
inline std::string OutputFolderProblem(const std::string& path) {
    if (path.empty()) return "the folder name is empty";
    std::error_code ec;
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_directory(path, ec)) return "is a file, not a folder";
    return "";
}

// The checks above with the tool's line: true when the path may be used.
inline bool Usable(const char* tool, const std::string& path, const std::string& problem) {
    if (!problem.empty()) Fail(tool, path, problem);
    return problem.empty();
}
inline bool CheckInputFile(const char* tool, const std::string& path) { return Usable(tool, path, InputFileProblem(path)); }
inline bool CheckOutputFile(const char* tool, const std::string& path) { return Usable(tool, path, OutputFileProblem(path)); }
inline bool CheckInputFolder(const char* tool, const std::string& path) {
    return Usable(tool, path, InputFolderProblem(path));
}
inline bool CheckOutputFolder(const char* tool, const std::string& path) {
    return Usable(tool, path, OutputFolderProblem(path));
}

// A name as an absolute path: the game's readers resolve relative names
// from the installation folder, the tool's names are relative to where it
// runs. An empty name stays empty, for the checks above to refuse.
inline std::string Absolute(const std::string& path) {
    if (path.empty()) return path;
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    return ec ? path : full.string();
}

}  // namespace tool

// The arguments from `first` on, file names made absolute; options (starting
// with '-') stay as given.
inline std::vector<std::string> ToolArguments(int argc, char** argv, int first) {
    std::vector<std::string> args;
    for (int i = first; i < argc; ++i) args.push_back(argv[i][0] == '-' ? argv[i] : tool::Absolute(argv[i]));
    return args;
}
