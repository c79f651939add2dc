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
// read. Names compare exactly (case matters). Each byte of a file becomes
// one 16-bit character of the same value.
#include <map>
#include <string>

#include "core/string.h"

struct ParserValue {
    QV_Util::String name;
    unsigned char boolean = 0;
    int integer = 0;
    float real = 0.0f;
    QV_Util::String text;
    float vector[3] = {0.0f, 0.0f, 0.0f};
    // 1 when the number text is a whole number that the integer holds
    // exactly: a sign and digits up to a blank or the end, within 32 bits.
    // The float cannot tell (it rounds above 2^24), nor can the integer
    // (it saturates).
    unsigned char whole = 0;
    ParserValue* next = nullptr;

    // Stores the name and reads the value text (after the "=").
    void SetFromText(const QV_Util::String& valueName, const QV_Util::String& valueText);
};

struct ParserKey {
    QV_Util::String name;
    ParserValue* values = nullptr;
    ParserKey* next = nullptr;
    int valueCount = 0;

    ParserValue* AddValue();
    ParserValue* FindValue(const QV_Util::String& valueName) const;

private:
    // The newest value of each name, rebuilt when values were added since:
    // a file's sections may hold thousands of values. A value's name is set
    // right after AddValue, before the next lookup.
    mutable std::map<std::u16string, ParserValue*, std::less<>> index_;
    mutable int indexedCount_ = 0;
};

class ParserClass {
public:
    ParserClass() = default;
    ~ParserClass();
    ParserClass(const ParserClass&) = delete;
    ParserClass& operator=(const ParserClass&) = delete;

    // Adds the file's keys in front of those held; false (and an error text)
    // when it cannot be opened. The current key is not changed.
    bool ParseFile(const QV_Util::String& path);
    bool IsLoaded() const { return loaded_ != 0; }

    // Selects the last key read with that name; on a miss the current key
    // becomes null.
    bool SetKey(const QV_Util::String& keyName);
    // The last value of that name in the current key, or null. Owned by the
    // parser until Clear or destruction.
    ParserValue* GetValue(const QV_Util::String& valueName);

    void Clear();
    ParserKey* AddKey();
    ParserKey* FindKey(const QV_Util::String& keyName) const;
    // Writes the text to the debugger output (win::DebugOutputCapture
    // observes it) unless the parser is quiet.
    void ReportError(const QV_Util::String& text) const;

    int KeyCount() const { return keyCount_; }
    ParserKey* CurrentKey() const { return currentKey_; }

private:
    ParserKey* keys_ = nullptr;
    int keyCount_ = 0;
    ParserKey* currentKey_ = nullptr;
    unsigned char quiet_ = 0;
    unsigned char loaded_ = 0;
    // The newest key of each name, as ParserKey's index of values; a
    // battle script holds a section per order, up to 100,000.
    mutable std::map<std::u16string, ParserKey*, std::less<>> index_;
    mutable int indexedCount_ = 0;
};
