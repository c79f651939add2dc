#pragma once
// QV_Util::String, the text type of the whole program.
//
// Text is held as 16-bit characters. Wherever it leaves the program (files,
// archives, packets, the C run time) it becomes narrow code-page-1252 text,
// one byte per character, and narrow text coming in is read the same way.
// GetNarrow and GetWide hand out buffers owned by the string; they are not
// part of its value, so copies never share or copy them.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace QV_Util {

class String {
public:
    String() = default;
    String(const char* narrow);  // code page 1252; nullptr gives ""
    explicit String(std::string_view narrow);
    explicit String(std::u16string text) : text_(std::move(text)) {}
    explicit String(std::u16string_view text) : text_(text) {}
    explicit String(const char16_t* text) : text_(text ? text : u"") {}
    explicit String(char c);      // one code-page-1252 character
    explicit String(char16_t c);  // one 16-bit character
    explicit String(wchar_t c);   // the low 16 bits of the character
    // Decimal text: a minus sign for negatives, no grouping or padding.
    explicit String(int value);
    explicit String(unsigned int value);
    explicit String(long value);
    explicit String(unsigned long value);
    explicit String(long long value);
    explicit String(unsigned long long value);
    // The text "%.*g" gives: precision significant digits (the game passes 10),
    // shortest form, exponent form for very small or large values.
    String(double value, int precision);

    String(const String& other) : text_(other.text_) {}
    String(String&& other) noexcept : text_(std::move(other.text_)) {}
    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;
    ~String() = default;

    // The text of string-table entry id (an English id; it is moved to the
    // block of the build's language). At most 1024 characters; "" when the
    // id has no text. The module handle is accepted and ignored.
    static String LoadResource(int id);
    static String LoadResource(const void* module, int id);
    static String FromUtf8(std::string_view utf8);

    int Length() const { return static_cast<int>(text_.size()); }
    bool Empty() const { return text_.empty(); }
    char16_t operator[](int i) const { return text_[static_cast<size_t>(i)]; }
    char16_t& operator[](int i) { return text_[static_cast<size_t>(i)]; }
    const std::u16string& Text() const { return text_; }

    String& operator+=(const String& other) {
        text_ += other.text_;
        return *this;
    }
    String& operator+=(char16_t c) {
        text_ += c;
        return *this;
    }
    friend String operator+(const String& a, const String& b) {
        String r(a);
        r += b;
        return r;
    }
    // Ordered by 16-bit character values, case-sensitive; a prefix first.
    friend bool operator==(const String& a, const String& b) { return a.text_ == b.text_; }
    friend std::strong_ordering operator<=>(const String& a, const String& b) {
        return a.text_.compare(b.text_) <=> 0;
    }

    // The whole text in code page 1252 ('?' for what it cannot hold),
    // exactly one byte per character, zero-terminated. Valid until the next
    // GetNarrow on this string or its destruction.
    const char* GetNarrow() const;
    // A zero-terminated copy of the text, rebuilt on every call.
    const char16_t* GetWide() const;
    // Converts count characters from start into buffer (no terminator) and
    // returns the number of bytes written; the range is cut to the text.
    int32_t ToNarrow(char* buffer, int32_t count, int32_t start) const;
    std::string ToUtf8() const;

    int32_t ToInt() const;  // as "%d" reads it; 0 when there is no number
    float ToFloat() const;  // as "%f" reads it; 0 when there is no number
    // The narrow form upper-cased (the code page's letters, whatever the
    // process locale), read back; what the code page cannot hold is '?'.
    String ToUpper() const;

    // "" when count <= 0 or the range runs past the end (no partial result).
    String Substring(int32_t start, int32_t count) const;
    // Nothing happens when position is past the end; at the end it appends.
    void Insert(const String& text, int32_t position);
    // Nothing happens when start + count runs past the end.
    void Erase(int32_t start, int32_t count);
    // Case-sensitive: the first occurrence. Case-insensitive: the last one.
    // position is 0 when nothing is found.
    bool Find(int32_t& position, const String& text, bool caseSensitive) const;

    // Path helpers; both '\\' and '/' separate.
    String GetFileName() const;      // after the last separator
    String RemoveExtension() const;  // before the last '.'

private:
    std::u16string text_;
    mutable std::unique_ptr<char[]> narrow_;
    mutable std::unique_ptr<char16_t[]> wide_;
};

// The language block string-table ids are moved to: 0 English, 1 French,
// 2 Russian (any other value moves nothing).
constexpr int kBuildLanguage = 0;
int ResourceIdForLanguage(int id, int language);

}  // namespace QV_Util

template <>
struct std::hash<QV_Util::String> {
    size_t operator()(const QV_Util::String& s) const noexcept {
        return std::hash<std::u16string>()(s.Text());
    }
};
