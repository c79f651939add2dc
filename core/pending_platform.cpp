// Stand-ins for services that arrive with other branches; see the header.
#include "core/pending_platform.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>

namespace pending {
namespace {

// Provides file access by Windows-style path, wildcard file search, message output to stderr and
// two repeatable random generators. FOpen and FindFiles both send their paths through Resolve,
// which splits them into components and matches each one against the real directory without regard
// to case. The generators keep separate states and draw counts, so drawing from one does not shift
// the other, and SeedForTest resets them together.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Empty components are dropped, so "a\\b//c" and "a/b/c/" both give a, b, c. A leading slash
// leaves no trace either, which is why Resolve looks for it itself.
std::vector<std::string> Components(std::string_view path) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

std::string Resolve(std::string_view path) {
    namespace fs = std::filesystem;
    fs::path cur = (!path.empty() && path[0] == '/') ? fs::path("/") : fs::path(".");
    for (const std::string& part : Components(path)) {
        fs::path next = cur / part;
        std::error_code ec;
        // The exact spelling wins; the directory is scanned only when it does not exist.
        if (!fs::exists(next, ec)) {
            for (const auto& e : fs::directory_iterator(cur, ec)) {
                if (Lower(e.path().filename().string()) == Lower(part)) {
                    next = e.path();
                    break;
                }
            }
        }
        // A component with no match is kept as given, so a file opened for writing can still be
        // created under the requested name.
        cur = next;
    }
    return cur.string();
}

bool WildMatch(const char* p, const char* s) {
    if (*p == 0) return *s == 0;
    // The star first matches nothing, then swallows one character and tries again: for "*.tga"
    // against "Sky.TGA" it takes "Sky" before the rest matches.
    if (*p == '*') return WildMatch(p + 1, s) || (*s && WildMatch(p, s + 1));
    if (*s == 0) return false;
    if (*p == '?' || std::tolower(static_cast<unsigned char>(*p)) == std::tolower(static_cast<unsigned char>(*s)))
        return WildMatch(p + 1, s + 1);
    return false;
}

uint32_t g_crt = 1;
uint32_t g_kit = 1;

}  // namespace

FILE* FOpen(std::string_view windowsPath, const char* mode) {
    return std::fopen(Resolve(windowsPath).c_str(), mode);
}

std::vector<std::string> FindFiles(std::string_view windowsPattern) {
    std::vector<std::string> parts = Components(windowsPattern);
    std::vector<std::string> names;
    if (parts.empty()) return names;
    std::string pattern = parts.back();
    parts.pop_back();
    std::string dir;
    for (const std::string& p : parts) dir += p + "/";
    std::error_code ec;
    // With the error code passed in, a directory that cannot be opened gives an empty list instead
    // of an exception.
    for (const auto& e : std::filesystem::directory_iterator(Resolve(dir.empty() ? "." : dir), ec)) {
        std::string name = e.path().filename().string();
        if (e.is_regular_file(ec) && WildMatch(pattern.c_str(), name.c_str())) names.push_back(name);
    }
    // Directory order is unspecified, so the names are sorted without case; the exact spelling
    // breaks ties and keeps the result repeatable.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        std::string la = Lower(a), lb = Lower(b);
        return la != lb ? la < lb : a < b;
    });
    return names;
}

void ErrorBox(std::string_view text) { std::cerr << "QOVA Application Error: " << text << "\n"; }
void DebugOutput(std::string_view text) { std::cerr << text; }

uint64_t RandDrawCount = 0;
uint64_t KitRandomDrawCount = 0;

int DrawCrtRand() {
    ++RandDrawCount;
    g_crt = g_crt * 214013u + 2531011u;
    // Bits 16 to 30 of the state give 0 to 32767; from state 1 the new state is 2745024 and the
    // result 41.
    return static_cast<int>((g_crt >> 16) & 0x7fff);
}

uint32_t DrawKitRand() {
    ++KitRandomDrawCount;
    g_kit = g_kit * 1103515245u + 12345u;
    // Drops the lowest bit and yields 31 bits; from state 1 the new state is 1103527590 and the
    // result 551763795.
    return (g_kit >> 1) & 0x7fffffff;
}

void SeedForTest(uint32_t seed) {
    g_crt = g_kit = seed;
    RandDrawCount = KitRandomDrawCount = 0;
}

}  // namespace pending
