#pragma once
// The string table's sources and their parser (LoadStringResource reads the
// result; tests check the sources through it).
//
// A source is UTF-8 text. Blank lines and lines starting with '#' are
// skipped; "@offset N" adds N to the ids of the lines after it (a language
// block: the English ids moved to that language); every other line is an id
// and the text in double quotes, where \" \\ \n and \t escape.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace win {

struct StringTableSource {
    const char* name;
    const unsigned char* bytes;
    size_t size;
};

// Generated at build time from data/strings/*.txt.
extern const StringTableSource kStringTableSources[];
extern const int kStringTableSourceCount;

struct StringTable {
    std::map<int, std::string> texts;  // UTF-8, by id
    std::vector<std::string> errors;   // "name:line: what"; the line is skipped
};

// Adds the entries of one source; an id already present is an error and
// keeps its first text.
void ParseStringTable(std::string_view source, std::string_view name, StringTable& table);

// The embedded table, parsed once.
const StringTable& EmbeddedStringTable();

}  // namespace win
