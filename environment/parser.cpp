// The key/value text parser: reading files into keys and values, lookups.
#include "environment/parser.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "win/debug.h"
#include "win/paths.h"

namespace {

// One read takes at most this many characters, line feed included; a longer
// line is cut and its remainder read as a line of its own.
constexpr int MaxLineRead = 998;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

size_t SkipBlanks(std::string_view s, size_t i) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    return i;
}

// Reads one line as the C library's text mode would: CR LF becomes LF.
// False at end of file with nothing read.
bool ReadLine(FILE* f, std::string& line) {
    line.clear();
    while (static_cast<int>(line.size()) < MaxLineRead) {
        int c = std::fgetc(f);
        if (c == EOF) break;
        if (c == '\r') {
            int d = std::fgetc(f);
            if (d == '\n') c = '\n';
            else if (d != EOF) std::ungetc(d, f);
        }
        line += static_cast<char>(c);
        if (c == '\n') break;
    }
    return !line.empty();
}

// The C library's "%d": leading blanks, sign, digits; 0 when none. Values
// beyond 32 bits saturate.
int ReadInt(std::string_view s) {
    std::string text(s);
    errno = 0;
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// Whether the text is a whole number of 32 bits: sign, digits, then a
// blank or nothing.
bool IsWholeNumber(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    const size_t digits = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i == digits || (i < s.size() && !IsBlank(s[i]))) return false;
    const std::string text(s.substr(0, i));
    errno = 0;
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    return errno == 0 && v >= INT_MIN && v <= INT_MAX;
}

// The C library's "%f"; 0 when the text does not start with a number.
float ReadFloat(std::string_view s) {
    std::string text(s);
    return std::strtof(text.c_str(), nullptr);
}

// Bytes of the file as 16-bit characters of the same value, and back.
QV_Util::String Widen(std::string_view bytes) {
    std::u16string text(bytes.size(), u'\0');
    for (size_t i = 0; i < bytes.size(); ++i) text[i] = static_cast<unsigned char>(bytes[i]);
    return QV_Util::String(std::move(text));
}

std::string Bytes(const QV_Util::String& s) {
    std::string bytes(static_cast<size_t>(s.Length()), '\0');
    for (int i = 0; i < s.Length(); ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(s[i] & 0xff);
    return bytes;
}

}  // namespace

void ParserValue::SetFromText(const QV_Util::String& valueName, const QV_Util::String& valueString) {
    name = valueName;
    const std::string bytes = Bytes(valueString);
    const std::string_view valueText(bytes);
    size_t i = SkipBlanks(valueText, 0);
    std::string_view v = valueText.substr(i);
    if (!v.empty() && v[0] == '"') {
        size_t close = v.find('"', 1);
        text = Widen(v.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        return;
    }
    if (!v.empty() && v[0] == '<') {
        size_t p = 1;
        for (float& component : vector) {
            p = SkipBlanks(v, p);
            size_t end = p;
            while (end < v.size() && !IsBlank(v[end])) ++end;
            component = ReadFloat(v.substr(p, end - p));
            p = end;
        }
        return;
    }
    integer = ReadInt(v);
    boolean = integer != 0 ? 1 : 0;
    real = ReadFloat(v);
    whole = IsWholeNumber(v) ? 1 : 0;
}

ParserValue* ParserKey::AddValue() {
    ParserValue* value = new ParserValue;
    value->next = values;
    values = value;
    ++valueCount;
    return value;
}

namespace {

// Entries newest first into an index of the first of each name; looked up
// by map rather than by a walk of the list, which made a file of many
// sections quadratic to read.
template <class Entry>
Entry* FindIndexed(Entry* newest, int count, std::map<std::u16string, Entry*, std::less<>>& index, int& indexed,
                   const QV_Util::String& name) {
    if (indexed != count) {
        index.clear();
        for (Entry* e = newest; e; e = e->next) index.emplace(e->name.Text(), e);
        indexed = count;
    }
    auto found = index.find(name.Text());
    return found == index.end() ? nullptr : found->second;
}

}  // namespace

ParserValue* ParserKey::FindValue(const QV_Util::String& valueName) const {
    return FindIndexed(values, valueCount, index_, indexedCount_, valueName);
}

ParserClass::~ParserClass() { Clear(); }

void ParserClass::Clear() {
    while (keys_) {
        ParserKey* key = keys_;
        keys_ = key->next;
        while (key->values) {
            ParserValue* value = key->values;
            key->values = value->next;
            delete value;
        }
        delete key;
    }
    keyCount_ = 0;
    currentKey_ = nullptr;
    loaded_ = 0;
    index_.clear();
    indexedCount_ = 0;
}

ParserKey* ParserClass::AddKey() {
    ParserKey* key = new ParserKey;
    key->next = keys_;
    keys_ = key;
    ++keyCount_;
    return key;
}

ParserKey* ParserClass::FindKey(const QV_Util::String& keyName) const {
    return FindIndexed(keys_, keyCount_, index_, indexedCount_, keyName);
}

void ParserClass::ReportError(const QV_Util::String& text) const {
    if (quiet_) return;
    // Optional keys and values are looked up and missed in every file.
    win::DebugNote(text.GetNarrow());
}

bool ParserClass::ParseFile(const QV_Util::String& pathString) {
    const std::string path = pathString.GetNarrow();
    FILE* f = win::FOpen(path, "r");
    if (!f) {
        ReportError("ParserClass::ParseFile() - Could not open file " + pathString + ".\n");
        loaded_ = 0;
        return false;
    }
    ParserKey* filling = nullptr;
    std::string line;
    while (ReadLine(f, line)) {
        std::string_view s(line);
        size_t i = SkipBlanks(s, 0);
        if (i == s.size() || s[i] == '#') continue;
        s = s.substr(i);
        if (s[0] == '[') {
            size_t close = s.find(']');
            filling = AddKey();
            filling->name = Widen(s.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
            continue;
        }
        size_t nameEnd = 0;
        while (nameEnd < s.size() && !IsBlank(s[nameEnd]) && s[nameEnd] != '=') ++nameEnd;
        std::string_view name = s.substr(0, nameEnd);
        size_t eq = SkipBlanks(s, nameEnd);
        if (eq >= s.size() || s[eq] != '=') {
            // Such a line is dropped: its value would be a guess.
            ReportError("ParserClass::ParseFile (" + pathString + ") - Value with no equals sign: " + Widen(name) + ".\n");
            continue;
        }
        std::string_view valueText = s.substr(eq + 1);
        if (!filling) {
            ReportError("ParserClass::ParseFile(" + pathString + ") - Value with no key: " + Widen(valueText) + ".\n");
            continue;
        }
        filling->AddValue()->SetFromText(Widen(name), Widen(valueText));
    }
    std::fclose(f);
    loaded_ = 1;
    return true;
}

bool ParserClass::SetKey(const QV_Util::String& keyName) {
    currentKey_ = FindKey(keyName);
    if (!currentKey_) {
        // Readers look up numbered keys by the thousand: a miss composes
        // its note only when someone hears it.
        if (win::DebugNoteHeard()) ReportError("ParserClass::SetKey() - Could not find key " + keyName + ".\n");
        return false;
    }
    return true;
}

ParserValue* ParserClass::GetValue(const QV_Util::String& valueName) {
    if (!currentKey_) {
        ReportError("ParserClass::GetValue() - No key set on value: " + valueName + ".\n");
        return nullptr;
    }
    ParserValue* value = currentKey_->FindValue(valueName);
    if (!value && win::DebugNoteHeard())
        ReportError("ParserClass::GetValue() - Could not find value " + valueName + ".\n");
    return value;
}
