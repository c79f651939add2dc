#pragma once
// TextWriterClass: writes the key/value text format that ParserClass reads
// (battle files of the scenario editor), one line per call, each ending in
// a carriage return and a line feed.
//
// The file goes through win::FileWriter: nothing replaces the old file
// until Close, and a writer closed after a failed write, or never closed,
// leaves the old file as it was.
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/string.h"

namespace win {
class FileWriter;
}

class TextWriterClass {
public:
    explicit TextWriterClass(const QV_Util::String& fileName);
    // An open writer not closed is abandoned: the old file stays.
    ~TextWriterClass();
    TextWriterClass(const TextWriterClass&) = delete;
    TextWriterClass& operator=(const TextWriterClass&) = delete;

    // False when the file cannot be created.
    bool Open();
    // The new file replaces the old one; false (the old one kept) when a
    // write failed or nothing is open.
    bool Close();

    // "[name]"
    void WriteSection(std::string_view name);
    // "key = 12"
    void WriteInt(std::string_view key, int32_t value);
    // "key = <a b>"
    void WriteIntPair(std::string_view key, int32_t a, int32_t b);
    // "key = x", at 10 significant digits.
    void WriteFloat(std::string_view key, float x);
    // "key = <x y z>", each at 10 significant digits.
    void WriteVector(std::string_view key, float x, float y, float z);
    // "key = "text"". The reader knows no escape: a double quote would end
    // the text and a line break start a new key, so a double quote is
    // written as an apostrophe and a line break as a blank.
    void WriteString(std::string_view key, std::string_view text);
    // "# text"
    void WriteComment(std::string_view text);
    void WriteBlankLine();

    const QV_Util::String& FileName() const { return fileName_; }

private:
    void WriteLine(const std::string& line);

    QV_Util::String fileName_;
    std::unique_ptr<win::FileWriter> file_;
    bool failed_ = false;
};
