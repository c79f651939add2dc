// The key/value text parser: reading files into keys and values, lookups.
#include "environment/parser.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "core/pending_platform.h"

namespace {

ParserReportSink g_sink = nullptr;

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

// The C library's "%f"; 0 when the text does not start with a number.
float ReadFloat(std::string_view s) {
    std::string text(s);
    return std::strtof(text.c_str(), nullptr);
}

}  // namespace

void SetParserReportSinkForTest(ParserReportSink sink) { g_sink = sink; }

void ParserValue::SetFromText(std::string_view valueName, std::string_view valueText) {
    name = std::string(valueName);
    size_t i = SkipBlanks(valueText, 0);
    std::string_view v = valueText.substr(i);
    if (!v.empty() && v[0] == '"') {
        size_t close = v.find('"', 1);
        text = std::string(v.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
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
}

ParserValue* ParserKey::AddValue() {
    ParserValue* value = new ParserValue;
    value->next = values;
    values = value;
    ++valueCount;
    return value;
}

ParserValue* ParserKey::FindValue(std::string_view valueName) const {
    for (ParserValue* v = values; v; v = v->next)
        if (v->name == valueName) return v;
    return nullptr;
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
}

ParserKey* ParserClass::AddKey() {
    ParserKey* key = new ParserKey;
    key->next = keys_;
    keys_ = key;
    ++keyCount_;
    return key;
}

ParserKey* ParserClass::FindKey(std::string_view keyName) const {
    for (ParserKey* k = keys_; k; k = k->next)
        if (k->name == keyName) return k;
    return nullptr;
}

void ParserClass::ReportError(std::string_view text) const {
    if (quiet_) return;
    if (g_sink)
        g_sink(text);
    else
        pending::DebugOutput(text);
}

bool ParserClass::ParseFile(std::string_view path) {
    FILE* f = pending::FOpen(path, "r");
    if (!f) {
        ReportError("ParserClass::ParseFile() - Could not open file " + std::string(path) + ".\n");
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
            filling->name = std::string(s.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
            continue;
        }
        size_t nameEnd = 0;
        while (nameEnd < s.size() && !IsBlank(s[nameEnd]) && s[nameEnd] != '=') ++nameEnd;
        std::string_view name = s.substr(0, nameEnd);
        size_t eq = SkipBlanks(s, nameEnd);
        if (eq >= s.size() || s[eq] != '=') {
            // Such a line is dropped: its value would be a guess.
            ReportError("ParserClass::ParseFile (" + std::string(path) + ") - Value with no equals sign: " +
                        std::string(name) + ".\n");
            continue;
        }
        std::string_view valueText = s.substr(eq + 1);
        if (!filling) {
            ReportError("ParserClass::ParseFile(" + std::string(path) + ") - Value with no key: " +
                        std::string(valueText) + ".\n");
            continue;
        }
        filling->AddValue()->SetFromText(name, valueText);
    }
    std::fclose(f);
    loaded_ = 1;
    return true;
}

bool ParserClass::SetKey(std::string_view keyName) {
    currentKey_ = FindKey(keyName);
    if (!currentKey_) {
        ReportError("ParserClass::SetKey() - Could not find key " + std::string(keyName) + ".\n");
        return false;
    }
    return true;
}

ParserValue* ParserClass::GetValue(std::string_view valueName) {
    if (!currentKey_) {
        ReportError("ParserClass::GetValue() - No key set on value: " + std::string(valueName) + ".\n");
        return nullptr;
    }
    ParserValue* value = currentKey_->FindValue(valueName);
    if (!value) ReportError("ParserClass::GetValue() - Could not find value " + std::string(valueName) + ".\n");
    return value;
}
