#pragma once
// File and data-file helpers shared by the data-base loaders, the battle and
// cover-map files, the world loader and the screens: opening with retries and
// a visible error, writing with retries, file length, data-line counting,
// line reading and file-name splitting.
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/string.h"

// Opens a game path (Windows relative form, "data\\base\\US_UNITS.TXT") up to
// three times; after the third failure shows "Unable to open <path>" in the
// application error box and returns null.
FILE* open_file_retry(std::string_view path, const char* mode);

// Writes the whole block up to three times, each attempt from its start,
// stopping at the first complete write; returns the last attempt's count.
size_t write_file_retry(const void* buffer, size_t elementSize, size_t count, FILE* file);

// Length in bytes; the file is left at its start.
long get_file_length(FILE* file);

// Skips three header lines and counts the rest (an empty line counts, a line
// longer than 9,999 characters counts once per 9,999-character piece);
// the file is left at its start.
int count_data_lines(FILE* file);

// One line with its line end (at most size - 1 characters); empty text at end
// of file or on error. Returns the length of the text in the buffer.
int read_text_line(char* buffer, int bufferSize, FILE* file);

// The part after the last backslash or slash (the whole path without one).
void GetFileName(std::string_view path, std::string& result);
// The path up to its last full stop anywhere (the whole path without one).
void StripExtension(std::string_view path, std::string& result);
void GetFileName(const QV_Util::String& path, QV_Util::String& result);
void StripExtension(const QV_Util::String& path, QV_Util::String& result);

// The application error box ("QOVA Application Error") used by the loaders;
// win::MessageBoxCapture observes it.
void show_data_error(std::string_view text);

// Test seam: the C-library open that open_file_retry tries.
using FileOpenFunction = FILE* (*)(std::string_view path, const char* mode);
void SetFileOpenForTest(FileOpenFunction open);
