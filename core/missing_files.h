#pragma once
// Files the game looked for and could not find: each logged once a run by
// name ("Unable to open texture Sky7\n" to the debugger output), so a run's
// log lists every missing file without repeating one per use.
#include <string_view>

// kind: "texture", "model", "sound"; name: as the game asked for it.
void ReportMissingFile(std::string_view kind, std::string_view name);
// A file that is there but cannot be read, once a run by path:
// "PATH cannot be read: CONSEQUENCE\n".
void ReportUnreadableFile(std::string_view path, std::string_view consequence);
// Tests start from a clean list.
void ForgetMissingFilesForTest();
