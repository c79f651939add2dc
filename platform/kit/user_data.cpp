/*
 * Applies one rule to element access: the format picks the vector that counts, and the index is
 * checked against that vector before it is touched. On a mismatch the readers return zero or null,
 * and the setters return false and change nothing. Add sizes the chosen vector once; the setters
 * overwrite elements and never grow it.
 */
#include "kit/user_data.h"

namespace kit {

int UserDataArray::ElementCount() const {
    switch (format) {
    case UserDataFormat::Int: return static_cast<int>(ints.size());
    case UserDataFormat::Real: return static_cast<int>(reals.size());
    case UserDataFormat::String: return static_cast<int>(strings.size());
    }
    return 0;
}

int32_t UserDataArray::GetInt(int i) const {
    if (format != UserDataFormat::Int || i < 0 || i >= static_cast<int>(ints.size())) return 0;
    return ints[i];
}

float UserDataArray::GetReal(int i) const {
    if (format != UserDataFormat::Real || i < 0 || i >= static_cast<int>(reals.size())) return 0;
    return reals[i];
}

const char* UserDataArray::GetString(int i) const {
    if (format != UserDataFormat::String || i < 0 || i >= static_cast<int>(strings.size()) || !strings[i])
        return nullptr;
    // The pointer belongs to the stored string, so setting or clearing this element ends its life.
    return strings[i]->c_str();
}

bool UserDataArray::SetInt(int i, int32_t value) {
    if (format != UserDataFormat::Int || i < 0 || i >= static_cast<int>(ints.size())) return false;
    ints[i] = value;
    return true;
}

bool UserDataArray::SetReal(int i, float value) {
    if (format != UserDataFormat::Real || i < 0 || i >= static_cast<int>(reals.size())) return false;
    reals[i] = value;
    return true;
}

bool UserDataArray::SetString(int i, const char* text) {
    if (format != UserDataFormat::String || i < 0 || i >= static_cast<int>(strings.size())) return false;
    // The new string is built before the old one goes, so text may be this element's own GetString
    // result.
    if (text)
        strings[i] = std::string(text);
    else
        strings[i].reset();
    return true;
}

UserDataArray* UserDataList::Get(int i) {
    if (i < 0 || i >= Count()) return nullptr;
    // Adding an array may move the vector's storage and leave this pointer dangling.
    return &arrays[i];
}

const UserDataArray* UserDataList::Get(int i) const { return const_cast<UserDataList*>(this)->Get(i); }

int UserDataList::Add(const char* name, UserDataFormat format, int count) {
    // A negative count would turn into a huge size in assign.
    if (count < 0) return -1;
    UserDataArray a;
    if (name) a.name = std::string(name);
    a.format = format;
    switch (format) {
    case UserDataFormat::Int: a.ints.assign(count, 0); break;
    case UserDataFormat::Real: a.reals.assign(count, 0.0f); break;
    case UserDataFormat::String: a.strings.assign(count, std::nullopt); break;
    default: return -1;
    }
    arrays.push_back(std::move(a));
    return Count() - 1;
}

}  // namespace kit
