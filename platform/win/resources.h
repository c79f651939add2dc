#pragma once
// The string table of the executable's resources, embedded at build time.

namespace win {

// Copies the code-page-1252 text of the string-table entry into buffer,
// cut to bufferSize - 1 characters and zero-terminated, and returns the
// number of characters copied; 0 when the id has no text.
int LoadStringResource(int id, char* buffer, int bufferSize);

}  // namespace win
