#pragma once
// ParserClass: the key/value text files of the data bases, battles,
// operations, campaigns and the editor. A file is read whole into keys
// ([SECTION] lines), each with named values; a reader selects a key and asks
// for values by name. Every value is kept in all forms its text allows.
//
//   # comment (only at the start of a line)
//   [KEY]
//   NAME = 5            integer 5, boolean 1, float 5.0
//   NAME = "text"       string
//   NAME = <1 2 3>      vector
//
// Lists are newest first, so a repeated key or value name finds the last one
// read. Names compare exactly (case matters).
#include <string>
#include <string_view>

struct ParserValue {
    std::string name;
    unsigned char boolean = 0;
    int integer = 0;
    float real = 0.0f;
    std::string text;
    float vector[3] = {0.0f, 0.0f, 0.0f};
    ParserValue* next = nullptr;

    // Stores the name and reads the value text (after the "=").
    void SetFromText(std::string_view valueName, std::string_view valueText);
};

struct ParserKey {
    std::string name;
    ParserValue* values = nullptr;
    ParserKey* next = nullptr;
    int valueCount = 0;

    ParserValue* AddValue();
    ParserValue* FindValue(std::string_view valueName) const;
};

class ParserClass {
public:
    ParserClass() = default;
    ~ParserClass();
    ParserClass(const ParserClass&) = delete;
    ParserClass& operator=(const ParserClass&) = delete;

    // Adds the file's keys in front of those held; false (and an error text)
    // when it cannot be opened. The current key is not changed.
    bool ParseFile(std::string_view path);
    bool IsLoaded() const { return loaded_ != 0; }

    // Selects the last key read with that name; on a miss the current key
    // becomes null.
    bool SetKey(std::string_view keyName);
    // The last value of that name in the current key, or null. Owned by the
    // parser until Clear or destruction.
    ParserValue* GetValue(std::string_view valueName);

    void Clear();
    ParserKey* AddKey();
    ParserKey* FindKey(std::string_view keyName) const;
    void ReportError(std::string_view text) const;

    int KeyCount() const { return keyCount_; }
    ParserKey* CurrentKey() const { return currentKey_; }

private:
    ParserKey* keys_ = nullptr;
    int keyCount_ = 0;
    ParserKey* currentKey_ = nullptr;
    unsigned char quiet_ = 0;
    unsigned char loaded_ = 0;
};

// Tests capture the error texts; nullptr restores the debugger output.
using ParserReportSink = void (*)(std::string_view text);
void SetParserReportSinkForTest(ParserReportSink sink);
