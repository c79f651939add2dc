// Conversions of outside bytes (file names, typed text) and the string-table
// parser must take any input without failing their invariants.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "win/cp1252.h"
#include "win/string_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;  // string tables and names are far smaller
    std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // Code page 1252: one character per byte, and back unchanged.
    std::u16string wide = win::Cp1252ToUtf16(bytes);
    if (wide.size() != size || win::Utf16ToCp1252(wide) != bytes) __builtin_trap();

    // UTF-8 in, well-formed UTF-8 out; valid input comes back unchanged.
    std::string utf8 = win::Utf16ToUtf8(win::Utf8ToUtf16(bytes));
    if (!win::IsValidUtf8(utf8)) __builtin_trap();
    if (win::IsValidUtf8(bytes) && utf8 != bytes) __builtin_trap();
    if (win::Utf8ToCp1252(bytes).size() > size) __builtin_trap();

    win::StringTable table;
    win::ParseStringTable(bytes, "fuzz", table);
    for (const auto& entry : table.texts)
        if (!win::IsValidUtf8(entry.second)) __builtin_trap();
    return 0;
}
