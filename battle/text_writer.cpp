// The key/value text writer.
#include "battle/text_writer.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "win/file_writer.h"

namespace {

// Each value is formatted into one text line and passed to WriteLine, which writes and flushes it
// to the file that Open created. The first failed write sets failed_, and later lines are then
// dropped silently. A caller can therefore write a whole file without checking each call and learn
// the outcome from Close. Lines sent before a successful Open or after Close are dropped too.
std::string Number(float x) {
    char text[32];
    // Ten significant digits are more than the nine a float needs to read back unchanged: 0.1f
    // becomes 0.1000000015.
    std::snprintf(text, sizeof text, "%.*g", 10, static_cast<double>(x));
    return text;
}

}  // namespace

TextWriterClass::TextWriterClass(const QV_Util::String& fileName) : fileName_(fileName) {}

TextWriterClass::~TextWriterClass() = default;

bool TextWriterClass::Open() {
    file_ = std::make_unique<win::FileWriter>(fileName_.GetNarrow());
    failed_ = false;
    if (file_->File()) return true;
    file_.reset();
    return false;
}

bool TextWriterClass::Close() {
    if (!file_) return false;
    // A failed write skips Commit, and a failed Commit also ends in Abandon. Releasing the writer
    // makes a second Close return false.
    const bool written = !failed_ && file_->Commit();
    if (!written) file_->Abandon();
    file_.reset();
    return written;
}

void TextWriterClass::WriteLine(const std::string& line) {
    if (!file_ || failed_) return;
    FILE* f = file_->File();
    errno = 0;
    // The flush makes buffered output reach the file now, so a full disk shows at this line.
    failed_ = std::fwrite(line.data(), 1, line.size(), f) != line.size() || std::fwrite("\r\n", 1, 2, f) != 2 ||
              std::fflush(f) != 0;
    if (failed_) win::NoteWriteFailure();
}

void TextWriterClass::WriteSection(std::string_view name) { WriteLine(std::string("[").append(name).append("]")); }

void TextWriterClass::WriteInt(std::string_view key, int32_t value) {
    WriteLine(std::string(key) + " = " + std::to_string(value));
}

void TextWriterClass::WriteIntPair(std::string_view key, int32_t a, int32_t b) {
    WriteLine(std::string(key) + " = <" + std::to_string(a) + " " + std::to_string(b) + ">");
}

void TextWriterClass::WriteFloat(std::string_view key, float x) { WriteLine(std::string(key) + " = " + Number(x)); }

void TextWriterClass::WriteVector(std::string_view key, float x, float y, float z) {
    WriteLine(std::string(key) + " = <" + Number(x) + " " + Number(y) + " " + Number(z) + ">");
}

void TextWriterClass::WriteString(std::string_view key, std::string_view text) {
    std::string plain(text);
    for (char& c : plain) {
        if (c == '"') c = '\'';
        if (c == '\r' || c == '\n') c = ' ';
    }
    WriteLine(std::string(key) + " = \"" + plain + "\"");
}

void TextWriterClass::WriteComment(std::string_view text) { WriteLine("# " + std::string(text)); }

void TextWriterClass::WriteBlankLine() { WriteLine(""); }
