#pragma once
// User-data arrays carried by frames and geometries: named arrays of
// integers, reals or strings (the model files' tags).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kit {

enum class UserDataFormat : int32_t { Int = 1, Real = 2, String = 3 };

struct UserDataArray {
    std::optional<std::string> name;  // none: written with name length 0
    UserDataFormat format = UserDataFormat::Int;
    // Exactly one of these holds the elements, by format.
    std::vector<int32_t> ints;
    std::vector<float> reals;
    std::vector<std::optional<std::string>> strings;  // none: length 0 in the file

    int ElementCount() const;
    // Out-of-range indices and other formats read as 0 / 0.0 / null.
    int32_t GetInt(int i) const;
    float GetReal(int i) const;
    const char* GetString(int i) const;
    // False for an index out of range or another format.
    bool SetInt(int i, int32_t value);
    bool SetReal(int i, float value);
    bool SetString(int i, const char* text);  // null clears the element
};

struct UserDataList {
    std::vector<UserDataArray> arrays;

    int Count() const { return static_cast<int>(arrays.size()); }
    UserDataArray* Get(int i);
    const UserDataArray* Get(int i) const;
    // Adds an array of count zeroed (or absent) elements; returns its index,
    // or -1 for a bad format or count.
    int Add(const char* name, UserDataFormat format, int count);
};

}  // namespace kit
