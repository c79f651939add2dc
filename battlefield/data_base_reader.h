#pragma once
// Shared reading conventions of the data-base readers (private to the
// battlefield folder): the data-base path, cut lines, header and version.
#include <cstdio>
#include <string>
#include <string_view>

#include "battlefield/data_base.h"

// Text-to-number rules of the C run-time: leading blanks, optional sign,
// digits up to the first other character, 0 when none. Integers beyond 32
// bits saturate; reals beyond a float's range become the largest float.
int data_base_atoi(const char* text);
float data_base_atof(const char* text);

// Opens "data\\base\\" + fileName through the retrying opener; path gets the
// full path for messages.
FILE* open_data_base_file(std::string_view fileName, std::string& path);

// Reads one line into line (cut at 9,999 characters, the rest of the line
// skipped). False at end of file.
bool read_data_base_line(FILE* file, std::string& line);

// Reads the three header lines of a type file; returns the version (the first
// field of line 2) and shows the version message when it is not 0.
void check_data_base_header(FILE* file, DataBaseFields& fields, const char* message, const std::string& path);
