// Reading conventions shared by every data-base reader: line cutting,
// splitting, numbers, the header and its version check.
#include "battlefield/data_base_reader.h"

#include <cfloat>
#include <climits>
#include <cstdlib>

#include "core/file_helpers.h"

// Turns tab-separated text into rows of fields and converts a field to a number only when asked.
// The header check belongs right after opening, because it consumes lines by position and leaves
// the file at the fourth. Each split refills the caller's DataBaseFields, so values must be taken
// before the next one.
int data_base_atoi(const char* text) {
    long long v = std::strtoll(text, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

float data_base_atof(const char* text) {
    double d = std::strtod(text, nullptr);
    if (d > FLT_MAX) return FLT_MAX;
    if (d < -FLT_MAX) return -FLT_MAX;
    // NaN fails both range tests above, so it needs its own.
    if (d != d) return 0.0f;
    return static_cast<float>(d);
}

int DataBaseFields::as_int(int i) const { return data_base_atoi(field[i]); }
float DataBaseFields::as_real(int i) const { return data_base_atof(field[i]); }

// Runs of separators count as one, so "a\t\tb" gives two fields and an empty column shifts later
// ones left. Slots past count keep their old text.
int split_data_base_row(const char* line, DataBaseFields& fields) {
    auto separator = [](char c) { return c == '\t' || c == '\r' || c == '\n'; };
    int count = 0;
    const char* p = line;
    for (;;) {
        while (*p && separator(*p)) ++p;
        if (!*p) break;
        const char* start = p;
        while (*p && !separator(*p)) ++p;
        // Surplus fields are still scanned but dropped.
        if (count < MaxDataFields) {
            size_t n = static_cast<size_t>(p - start);
            if (n > MaxFieldChars) n = MaxFieldChars;
            std::memcpy(fields.field[count], start, n);
            fields.field[count][n] = 0;
            ++count;
        }
    }
    fields.count = count;
    return count;
}

// Code 2015 gives 1; codes 0 to 999 give -1.
int data_base_id_category(int code) { return code / 1000 - 1; }

FILE* open_data_base_file(std::string_view fileName, std::string& path) {
    path = std::string(DataBaseFolder) + std::string(fileName);
    return open_file_retry(path, "r");
}

bool read_data_base_line(FILE* file, std::string& line) {
    line.clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(file)) != EOF) {
        any = true;
        // Reading continues past the cap so the next call starts on a fresh line.
        if (line.size() < MaxDataLineChars) line += static_cast<char>(c);
        if (c == '\n') break;
    }
    return any;
}

void check_data_base_header(FILE* file, DataBaseFields& fields, const char* message, const std::string& path) {
    std::string line;
    read_data_base_line(file, line);
    read_data_base_line(file, line);
    // A blank or non-numeric second line counts as version 0.
    int version = split_data_base_row(line.c_str(), fields) > 0 ? fields.as_int(0) : 0;
    read_data_base_line(file, line);
    if (version != 0) show_data_error(message + path);
}
