// QV_Util::String: conversions, numbers, editing, searching and paths.
#include "core/string.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "win/cp1252.h"
#include "win/resources.h"

namespace QV_Util {
namespace {

template <typename T>
std::u16string DecimalText(T value) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::u16string(buf, res.ptr);
}

bool EqualsIgnoringCase(const char16_t* a, const char16_t* b, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (win::FoldCase(a[i]) != win::FoldCase(b[i])) return false;
    return true;
}

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// What scanf skips before a number: white space, then one optional sign.
size_t SkipSpaceAndSign(const std::string& s, bool& negative) {
    size_t i = 0;
    while (i < s.size() && IsSpace(s[i])) ++i;
    negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    return i;
}

// For a number out of a float's range (from_chars leaves the value alone):
// true when it is too small, where "%f" gives 0, rather than too large,
// where it gives infinity.
bool Underflows(std::string_view number) {
    double wide = 0.0;
    auto res = std::from_chars(number.data(), number.data() + number.size(), wide);
    if (res.ec == std::errc()) return std::fabs(wide) < 1.0;
    // Out of a double's range too: a negative exponent, or no exponent and
    // nothing but zeros before the point, means too small.
    size_t e = number.find_first_of("eE");
    if (e != std::string_view::npos) return e + 1 < number.size() && number[e + 1] == '-';
    return number.substr(0, number.find('.')).find_first_not_of('0') == std::string_view::npos;
}

}  // namespace

String::String(const char* narrow) {
    if (narrow) text_ = win::Cp1252ToUtf16(narrow);
}

String::String(std::string_view narrow) : text_(win::Cp1252ToUtf16(narrow)) {}

// Sign-extending the byte would turn 0x80-0xFF into U+FF80-U+FFFF, which no
// font shows and the code page cannot write back; read it as the code page.
String::String(char c) : text_(1, win::Cp1252ToUnicode(static_cast<unsigned char>(c))) {}
String::String(char16_t c) : text_(1, c) {}
String::String(wchar_t c) : text_(1, static_cast<char16_t>(c)) {}
String::String(int value) : text_(DecimalText(value)) {}
String::String(unsigned int value) : text_(DecimalText(value)) {}
String::String(long value) : text_(DecimalText(value)) {}
String::String(unsigned long value) : text_(DecimalText(value)) {}
String::String(long long value) : text_(DecimalText(value)) {}
String::String(unsigned long long value) : text_(DecimalText(value)) {}

String::String(double value, int precision) {
    // to_chars in general form with a precision is "%.*g" in the C locale,
    // whatever locale the process runs in.
    if (precision < 0) precision = 6;
    char buf[512];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, precision);
    if (res.ec != std::errc()) {
        // Only a precision far beyond a double's digits gets here.
        res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 17);
    }
    text_.assign(buf, res.ptr);
}

String& String::operator=(const String& other) {
    if (this != &other) text_ = other.text_;
    return *this;
}

String& String::operator=(String&& other) noexcept {
    text_ = std::move(other.text_);
    return *this;
}

int ResourceIdForLanguage(int id, int language) {
    switch (language) {
    case 1: return id + 74;
    case 2: return id + 148;
    default: return id;
    }
}

String String::LoadResource(int id) {
    char buf[1025];  // the 1024-character bound and the terminator
    int n = win::LoadStringResource(ResourceIdForLanguage(id, kBuildLanguage), buf, sizeof buf);
    if (n <= 0) return String();
    return String(std::string_view(buf, static_cast<size_t>(n)));
}

String String::LoadResource(const void*, int id) { return LoadResource(id); }

String String::FromUtf8(std::string_view utf8) { return String(win::Utf8ToUtf16(utf8)); }

const char* String::GetNarrow() const {
    narrow_.reset();
    narrow_ = std::make_unique<char[]>(text_.size() + 1);
    ToNarrow(narrow_.get(), Length(), 0);
    narrow_[text_.size()] = '\0';
    return narrow_.get();
}

const char16_t* String::GetWide() const {
    wide_.reset();
    wide_ = std::make_unique<char16_t[]>(text_.size() + 1);
    std::memcpy(wide_.get(), text_.data(), text_.size() * sizeof(char16_t));
    wide_[text_.size()] = u'\0';
    return wide_.get();
}

int32_t String::ToNarrow(char* buffer, int32_t count, int32_t start) const {
    if (!buffer || count <= 0 || start < 0 || start >= Length()) return 0;
    int32_t n = std::min(count, Length() - start);
    for (int32_t i = 0; i < n; ++i)
        buffer[i] = static_cast<char>(win::UnicodeToCp1252(text_[static_cast<size_t>(start + i)]));
    return n;
}

std::string String::ToUtf8() const { return win::Utf16ToUtf8(text_); }

int32_t String::ToInt() const {
    std::string s = win::Utf16ToCp1252(text_);
    bool negative = false;
    size_t i = SkipSpaceAndSign(s, negative);
    // Wide enough that an overlong number cannot overflow; it saturates.
    int64_t value = 0;
    bool any = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        any = true;
        if (value <= int64_t{1} << 40) value = value * 10 + (s[i] - '0');
    }
    if (!any) return 0;
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

float String::ToFloat() const {
    std::string s = win::Utf16ToCp1252(text_);
    bool negative = false;
    size_t i = SkipSpaceAndSign(s, negative);
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) return 0.0f;  // a second sign
    // Straight to float, as "%f" stores it: going through a double first
    // rounds twice and can land on the other neighbour.
    const char* begin = s.data() + i;
    float value = 0.0f;
    auto res = std::from_chars(begin, s.data() + s.size(), value);
    if (res.ec == std::errc::invalid_argument) return 0.0f;
    if (res.ec == std::errc::result_out_of_range)
        value = Underflows(std::string_view(begin, static_cast<size_t>(res.ptr - begin)))
                    ? 0.0f
                    : std::numeric_limits<float>::infinity();
    return negative ? -value : value;
}

String String::ToUpper() const {
    std::string narrow = win::Utf16ToCp1252(text_);
    for (char& c : narrow) c = static_cast<char>(win::Cp1252ToUpper(static_cast<unsigned char>(c)));
    return String(std::string_view(narrow));
}

String String::Substring(int32_t start, int32_t count) const {
    if (count <= 0 || start < 0 || static_cast<int64_t>(start) + count > Length()) return String();
    return String(std::u16string_view(text_).substr(static_cast<size_t>(start), static_cast<size_t>(count)));
}

void String::Insert(const String& text, int32_t position) {
    if (position < 0 || position > Length()) return;
    text_.insert(static_cast<size_t>(position), text.text_);
}

void String::Erase(int32_t start, int32_t count) {
    if (start < 0 || count < 0 || static_cast<int64_t>(start) + count > Length()) return;
    text_.erase(static_cast<size_t>(start), static_cast<size_t>(count));
}

bool String::Find(int32_t& position, const String& text, bool caseSensitive) const {
    position = 0;
    if (caseSensitive) {
        size_t at = text_.find(text.text_);
        if (at == std::u16string::npos) return false;
        position = static_cast<int32_t>(at);
        return true;
    }
    // Every start is tried and the search goes on past a match, so the last
    // occurrence is the one reported.
    bool found = false;
    size_t n = text.text_.size();
    for (size_t i = 0; i + n <= text_.size(); ++i) {
        if (EqualsIgnoringCase(text_.data() + i, text.text_.data(), n)) {
            position = static_cast<int32_t>(i);
            found = true;
        }
    }
    return found;
}

String String::GetFileName() const {
    for (size_t i = text_.size(); i > 0; --i)
        if (IsSeparator(text_[i - 1])) return String(std::u16string_view(text_).substr(i));
    return *this;
}

String String::RemoveExtension() const {
    size_t dot = text_.rfind(u'.');
    if (dot == std::u16string::npos) return *this;
    return String(std::u16string_view(text_).substr(0, dot));
}

}  // namespace QV_Util
