#pragma once
// File and data-file helpers shared by the data-base loaders, the battle and
// cover-map files, the world loader and the screens: opening with retries and
// a visible error, writing with retries, file length, data-line counting,
// line reading, file-name splitting and a counted random ordering.
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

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

// Capacity of the order table of make_random_order.
constexpr int RandomOrderCapacity = 500;
// Fills the process-wide order table with a permutation of 0..n-1 drawn from
// the counted C-runtime generator and returns it. The table is left as it
// was for n <= 0 and for n above its 500 entries.
const int* make_random_order(int n);

// The application error box ("QOVA Application Error") used by the loaders.
void show_data_error(std::string_view text);

// Routes the error boxes elsewhere (tests, the dump tool); nullptr restores
// the real box.
using DataErrorSink = void (*)(std::string_view text);
void SetDataErrorSink(DataErrorSink sink);
// Test seam: the C-library open that open_file_retry tries.
using FileOpenFunction = FILE* (*)(std::string_view path, const char* mode);
void SetFileOpenForTest(FileOpenFunction open);
