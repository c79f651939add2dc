#pragma once
// The object archive: a list of objects turned into one byte stream and
// back. The stream is the body of save games, of the options file and of
// every network packet.
//
// Stream: objects back to back, no count, no padding. Each object is its
// class name and object name as archive strings (int32 length, then one
// code-page-1252 byte per character), then the fields its class's Write
// appends, copied in their width, little-endian. Nothing in the stream says
// which fields follow: a class's Read must mirror its Write field by field.
// Archive file: int32 1, int32 0 (major and minor version), then the stream.
//
// The bytes come from files and network peers, so every read is bounded by
// the bytes held: a read that would run past the end takes nothing, yields
// zero or empty values and marks the archive failed; the failure sticks, so
// a class's Read needs no checks of its own between fields. A count that
// sizes an allocation must be checked with CanRead first. Writes are bounded
// the same way by the buffer sized from GetStreamSize.
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "core/object.h"
#include "core/string.h"

namespace QV_Util {

class Archive {
public:
    Archive() = default;
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;
    ~Archive();

    // Releases every held object (the last reference deletes it).
    void Clear();
    // False for null and for an object already held; else holds a reference.
    bool Add(Object* object);
    int32_t GetCount() const { return static_cast<int32_t>(objects_.size()); }
    // In the order of adding or reading; null past the end.
    Object* GetObject(uint32_t index) const;
    // Sum of the held objects' stream sizes.
    int32_t GetStreamSize() const;

    // Serialises every held object into bytes. False (and no bytes) when a
    // class's Write does not produce exactly its GetStreamSize.
    bool ToBytes(std::vector<uint8_t>& bytes);
    // Replaces the held objects by those parsed from bytes[start, size). The
    // bytes are read in place and not kept. False on an unknown class name
    // or a truncated or corrupt object; the objects before it stay held.
    // Only objects of the given kinds are built: a name outside them, here
    // or in an object's own list, refuses the stream (Refuse), and then
    // nothing stays held.
    bool FromBytes(const uint8_t* bytes, int32_t size, int32_t start, const ClassKinds& kinds = {});

    // Writes the archive file beside the target and renames it over it, so a
    // failure leaves the old file whole. False when it cannot be written.
    bool WriteFile(const String& path);
    // False when the file is missing, shorter than 8 bytes, of a version
    // outside major 0-9 / minor 0-99, or when its stream does not parse (the
    // objects read before the fault stay held). Until the header is
    // accepted the held objects stay as they were; headerAccepted, when
    // given, tells the two failures apart.
    bool ReadFile(const String& path, bool* headerAccepted = nullptr, const ClassKinds& kinds = {});


    // Primitives for the classes' Read and Write.
    void ReadString(String& text);
    void WriteString(const String& text);
    int32_t ReadInt32();
    void WriteInt32(int32_t value);
    uint32_t ReadUInt32();
    void WriteUInt32(uint32_t value);
    int64_t ReadInt64();
    void WriteInt64(int64_t value);
    uint8_t ReadByte();
    void WriteByte(uint8_t value);
    bool ReadBool();
    void WriteBool(bool value);
    float ReadFloat();
    void WriteFloat(float value);
    // Raw copy of count bytes; nothing is copied when they are not all there.
    bool ReadBytes(void* out, int32_t count);
    bool WriteBytes(const void* data, int32_t count);
    // Stream bytes of one archive string.
    static int32_t StringStreamSize(const String& text) { return 4 + text.Length(); }

    // Bytes left between the cursor and the end of the stream.
    int32_t Remaining() const { return size_ - cursor_; }
    // True when count bytes are left (and count is not negative); use it
    // before sizing anything from a count read from the stream.
    bool CanRead(int64_t count) const { return count >= 0 && count <= Remaining(); }
    // Set by a read or write that did not fit, by a nested object of the
    // wrong class, or by Fail; cleared when a new stream starts.
    bool Failed() const { return failed_; }
    void Fail() { failed_ = true; }
    // A reader met a registered class it does not accept, and built
    // nothing of it: the stream fails, and the first refusal of a stream
    // is logged with the class's name.
    void Refuse(const String& className);
    // The class refused in this stream; empty when none was.
    const String& Refused() const { return refused_; }

    // Objects read inside objects (a holder reading its members) nest at
    // most this deep, so a stream cannot run the reader out of stack.
    static constexpr int32_t kMaxNesting = 64;
    // One level deeper while an object is read; false (and the archive
    // failed) past kMaxNesting. Each true call is paired with LeaveObject.
    bool EnterObject();
    void LeaveObject() { --nesting_; }

private:
    int64_t TotalStreamSize() const;
    bool Take(void* out, int32_t count);
    // A value of the stream's width, or zero when it is not all there.
    template <typename T>
    T ReadValue() {
        T value{};
        Take(&value, sizeof value);
        return value;
    }
    bool Put(const void* data, int32_t count);

    int32_t majorVersion_ = 1;
    int32_t minorVersion_ = 0;
    std::vector<Object*> objects_;
    // The same objects, to refuse a second Add without searching the list;
    // never walked, so its order cannot leak into a stream.
    std::unordered_set<const Object*> heldSet_;
    int32_t size_ = 0;
    int32_t cursor_ = 0;
    const uint8_t* readBuffer_ = nullptr;
    uint8_t* writeBuffer_ = nullptr;
    bool failed_ = false;
    String refused_;
    int32_t nesting_ = 0;
};

}  // namespace QV_Util
