/*
 * Turns the embedded UTF-8 sources into one map from id to text and copies entries out in code
 * page 1252. The first lookup parses the sources line by line, with ParseLine using ReadNumber for
 * ids and ReadQuoted for texts, and later lookups reuse the same table. A bad line adds an error
 * and parsing goes on with the next one.
 */
#include "win/resources.h"

#include <algorithm>
#include <cstring>

#include "win/cp1252.h"
#include "win/string_table.h"

namespace win {
namespace {

// Reads the quoted text at s[i] (s[i] is the opening quote). Returns false
// with a reason when it is malformed.
bool ReadQuoted(std::string_view s, size_t i, std::string& out, std::string& why) {
    out.clear();
    for (++i; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            if (s.find_first_not_of(" \t", i + 1) != std::string_view::npos) {
                why = "text after the closing quote";
                return false;
            }
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash as the last character has nothing to escape, so the loop ends and the line
        // is reported as having no closing quote.
        if (++i == s.size()) break;
        switch (s[i]) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        default:
            why = std::string("unknown escape \\") + s[i];
            return false;
        }
    }
    why = "no closing quote";
    return false;
}

bool ReadNumber(std::string_view s, size_t& i, int& value) {
    size_t start = i;
    // At most nine digits are read, which keeps value within an int, and id plus offset stays
    // below 2,000,000,000. A tenth digit is left unread and fails the check for a blank or the
    // end.
    value = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - start < 9) value = value * 10 + (s[i++] - '0');
    return i > start && (i == s.size() || s[i] == ' ' || s[i] == '\t');
}

std::string ParseLine(std::string_view line, int& offset, StringTable& table) {
    size_t i = 0;
    int value;
    if (line.substr(0, 7) == "@offset") {
        i = line.find_first_not_of(" \t", 7);
        if (i == std::string_view::npos || !ReadNumber(line, i, value)) return "bad @offset";
        // Replaces the earlier offset and does not add to it: after @offset 1000 and then @offset
        // 2000, id 5 is stored as 2005.
        offset = value;
        return std::string();
    }
    if (!ReadNumber(line, i, value)) return "a line must start with an id";
    i = line.find_first_not_of(" \t", i);
    if (i == std::string_view::npos || line[i] != '"') return "the text must be in double quotes";
    std::string text, why;
    if (!ReadQuoted(line, i, text, why)) return why;
    if (!IsValidUtf8(text)) return "the text is not UTF-8";
    int id = value + offset;
    if (!table.texts.emplace(id, std::move(text)).second) return "id " + std::to_string(id) + " given twice";
    return std::string();
}

}  // namespace

void ParseStringTable(std::string_view source, std::string_view name, StringTable& table) {
    // Starts at 0 for each source, so an offset does not carry over from one to the next.
    int offset = 0;
    int number = 0;
    size_t pos = source.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;  // a byte-order mark
    while (pos < source.size()) {
        size_t end = source.find('\n', pos);
        if (end == std::string_view::npos) end = source.size();
        std::string_view line = source.substr(pos, end - pos);
        pos = end + 1;
        // Counts skipped lines too, so the number in an error matches the line in the source.
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#') continue;
        std::string error = ParseLine(line.substr(first), offset, table);
        if (!error.empty())
            table.errors.push_back(std::string(name) + ":" + std::to_string(number) + ": " + error);
    }
}

const StringTable& EmbeddedStringTable() {
    static const StringTable table = [] {
        StringTable t;
        for (int i = 0; i < kStringTableSourceCount; ++i) {
            const StringTableSource& s = kStringTableSources[i];
            ParseStringTable(std::string_view(reinterpret_cast<const char*>(s.bytes), s.size), s.name, t);
        }
        return t;
    }();
    return table;
}

int LoadStringResource(int id, char* buffer, int bufferSize) {
    if (!buffer || bufferSize <= 0) return 0;
    buffer[0] = '\0';
    const auto& texts = EmbeddedStringTable().texts;
    auto it = texts.find(id);
    if (it == texts.end()) return 0;
    // Converted before the cut, so the limit counts single-byte characters and cannot split a
    // UTF-8 sequence. A bufferSize of 8 leaves room for 7 characters and the zero.
    std::string narrow = Utf8ToCp1252(it->second);
    int n = static_cast<int>(std::min(narrow.size(), static_cast<size_t>(bufferSize - 1)));
    std::memcpy(buffer, narrow.data(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

}  // namespace win
