#pragma once
// Stand-ins for services that arrive with other branches (path resolver,
// message box, debugger output, counted random draws). Each is replaced by
// the real call when that branch is merged; nothing else may include this.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace pending {

// Opens a Windows-style relative path ("data\\base\\X.TXT"), matching each
// component case-insensitively.
FILE* FOpen(std::string_view windowsPath, const char* mode);

// File names matching a Windows wildcard pattern ("Data\\base\\*.azz"),
// sorted case-insensitively.
std::vector<std::string> FindFiles(std::string_view windowsPattern);

void ErrorBox(std::string_view text);
void DebugOutput(std::string_view text);

extern uint64_t RandDrawCount;
extern uint64_t KitRandomDrawCount;
int DrawCrtRand();
uint32_t DrawKitRand();
void SeedForTest(uint32_t seed);

}  // namespace pending
