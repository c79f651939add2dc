// Object archive: bounded byte-stream reading and writing, archive files.
#include "core/archive.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "win/debug.h"
#include "win/file_writer.h"
#include "win/paths.h"

static_assert(std::endian::native == std::endian::little,
              "archive fields are copied in memory order, which must be little-endian");

namespace QV_Util {
namespace {

constexpr int32_t kFileMajorVersion = 1;
constexpr int32_t kFileMinorVersion = 0;
// The two version words, four bytes each; the object stream starts right after them.
constexpr int32_t kFileHeaderSize = 8;

// The whole file, or false when it cannot be opened or read or is too big
// for a stream.
bool ReadWholeFile(const String& path, std::vector<uint8_t>& bytes) {
    FILE* file = win::FOpen(path.GetNarrow(), "rb");
    if (!file)
        return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    long length = ok ? std::ftell(file) : -1;
    // A failed ftell gives -1 and is caught here. The upper limit is there because stream sizes
    // and the cursor are int32.
    ok = length >= 0 && length <= std::numeric_limits<int32_t>::max() &&
         std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(static_cast<size_t>(length));
        // An empty file passes: nothing is asked for and nothing is read. ReadFile then turns it
        // down for being shorter than the header.
        ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    std::fclose(file);
    return ok;
}

}  // namespace

Archive::~Archive() { Clear(); }

void Archive::Clear() {
    // Detach first: a destructor that runs on release must not see the list.
    std::vector<Object*> held;
    held.swap(objects_);
    heldSet_.clear();
    for (Object* object : held)
        object->Release();
}

bool Archive::Add(Object* object) {
    // Null is tested first, so it cannot enter the set. A failed insert means the object is
    // already held, and neither the list nor its reference count changes.
    if (!object || !heldSet_.insert(object).second)
        return false;
    objects_.push_back(object);
    object->AddRef();
    return true;
}

Object* Archive::GetObject(uint32_t index) const {
    return index < objects_.size() ? objects_[index] : nullptr;
}

int64_t Archive::TotalStreamSize() const {
    // Summed in 64 bits, so many large objects cannot wrap the total; the two callers deal with a
    // sum over the int32 range in their own ways.
    int64_t total = 0;
    for (const Object* object : objects_)
        total += object->GetStreamSize();
    return total;
}

int32_t Archive::GetStreamSize() const {
    int64_t total = TotalStreamSize();
    // A capped result is not the true size. ToBytes works from the uncapped total and refuses such
    // a list instead.
    if (total > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(total);
}

bool Archive::ToBytes(std::vector<uint8_t>& bytes) {
    bytes.clear();
    int64_t total = TotalStreamSize();
    if (total < 0 || total > std::numeric_limits<int32_t>::max())
        return false;
    bytes.assign(static_cast<size_t>(total), 0);
    // Size, cursor and buffer must be set before the first Write, since Put checks every copy
    // against them. The vector must keep its size until the writers are done, because writeBuffer_
    // points into it.
    size_ = static_cast<int32_t>(bytes.size());
    cursor_ = 0;
    failed_ = false;
    writeBuffer_ = bytes.data();
    for (const Object* object : objects_)
        object->Write(*this);
    // A writer that promised more bytes than it wrote leaves a gap the
    // reader would parse as garbage; one that wrote more was cut short.
    bool ok = !failed_ && cursor_ == size_;
    // With no buffer attached, a stray write after this fails in Put instead of landing in the
    // caller's bytes.
    writeBuffer_ = nullptr;
    size_ = 0;
    cursor_ = 0;
    if (!ok)
        bytes.clear();
    return ok;
}

bool Archive::EnterObject() {
    // Levels 1 to 64 pass and the 65th fails. A refused call does not raise the count, so it must
    // not be paired with LeaveObject.
    if (nesting_ >= kMaxNesting) {
        failed_ = true;
        return false;
    }
    ++nesting_;
    return true;
}

void Archive::Refuse(const String& className) {
    // Only the first refused class is kept and logged. An empty name is stored as "?", because
    // FromBytes recognises a refusal by the text not being empty.
    if (refused_.Length() == 0) {
        refused_ = className.Length() > 0 ? className : String("?");
        win::DebugOutput(std::string("Archive: refused an object of class \"") + className.GetNarrow() +
                         "\", which this reader does not accept.\n");
    }
    failed_ = true;
}

bool Archive::FromBytes(const uint8_t* bytes, int32_t size, int32_t start, const ClassKinds& kinds) {
    // Comes before the arguments are checked, so the objects held before are gone even when the
    // call fails on a bad size or null bytes.
    Clear();
    refused_ = String();
    if (size < 0 || (!bytes && size > 0))
        return false;
    size_ = size;
    cursor_ = start;
    readBuffer_ = bytes;
    failed_ = false;
    nesting_ = 0;
    bool ok = true;
    // Unsigned, so a negative start parses nothing.
    while (static_cast<uint32_t>(cursor_) < static_cast<uint32_t>(size_)) {
        // A half-read object is not handed out.
        Object* object = ReadByClassName(*this, kinds);
        // The failure flag decides, not the pointer, as a read that ran short may still have made
        // an object.
        if (failed_) {
            ok = false;
            break;
        }
        Add(object);
    }
    // Bytes that name a class the reader refuses are not half trusted.
    if (refused_.Length() > 0)
        Clear();
    // The bytes belong to the caller, so the pointer is dropped and later reads fail in Take.
    // failed_ and refused_ are left for the caller to ask about.
    readBuffer_ = nullptr;
    size_ = 0;
    cursor_ = 0;
    return ok;
}

bool Archive::WriteFile(const String& path) {
    std::vector<uint8_t> bytes;
    // Serialised before any file is opened, so a list that cannot be written leaves the target
    // untouched.
    if (!ToBytes(bytes))
        return false;
    return win::WriteFileSafely(path.GetNarrow(), [&](FILE* file) {
        const int32_t header[2] = {kFileMajorVersion, kFileMinorVersion};
        bool ok = std::fwrite(header, sizeof header, 1, file) == 1;
        // An archive with no objects is just the header. Calling fwrite with a size of zero
        // returns 0, which would look like a failure.
        if (ok && !bytes.empty())
            ok = std::fwrite(bytes.data(), bytes.size(), 1, file) == 1;
        return ok;
    });
}

bool Archive::ReadFile(const String& path, bool* headerAccepted, const ClassKinds& kinds) {
    if (headerAccepted)
        *headerAccepted = false;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes) || bytes.size() < kFileHeaderSize)
        return false;
    // Only the low bytes of the two version words count.
    majorVersion_ = bytes[0];
    // The second word starts at byte 4 and its low byte comes first.
    minorVersion_ = bytes[4];
    if (majorVersion_ >= 10 || minorVersion_ >= 100)
        return false;
    if (headerAccepted)
        *headerAccepted = true;
    // The whole file is passed with a start of 8, so the cursor counts from the start of the file.
    // A file of exactly 8 bytes gives an empty list and true.
    return FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()), kFileHeaderSize, kinds);
}

bool Archive::Take(void* out, int32_t count) {
    // A negative count is caught by CanRead. A missing buffer means no stream is being read.
    if (failed_ || !readBuffer_ || !CanRead(count) || cursor_ < 0) {
        failed_ = true;
        return false;
    }
    if (count > 0)
        std::memcpy(out, readBuffer_ + cursor_, static_cast<size_t>(count));
    cursor_ += count;
    return true;
}

bool Archive::Put(const void* data, int32_t count) {
    // Compared by subtraction, because cursor_ + count could overflow. With size 10 and cursor 8,
    // a count of 4 is refused as 4 > 2.
    if (failed_ || !writeBuffer_ || count < 0 || cursor_ < 0 || count > size_ - cursor_) {
        failed_ = true;
        return false;
    }
    if (count > 0)
        std::memcpy(writeBuffer_ + cursor_, data, static_cast<size_t>(count));
    cursor_ += count;
    return true;
}

void Archive::ReadString(String& text) {
    int32_t length = ReadInt32();
    // A zero or negative length gives an empty text and is not a failure; only a length past the
    // end of the stream is.
    if (failed_ || length < 1) {
        text = String();
        return;
    }
    if (!CanRead(length)) {
        failed_ = true;
        text = String();
        return;
    }
    const char* start = reinterpret_cast<const char*>(readBuffer_ + cursor_);
    // A zero byte ends the text; the cursor still moves by the whole length.
    const void* zero = std::memchr(start, 0, static_cast<size_t>(length));
    // For a length of 5 over the bytes a, b, 0, c, d the text is "ab", and the cursor still moves
    // by 5 to the next field.
    size_t used = zero ? static_cast<size_t>(static_cast<const char*>(zero) - start)
                       : static_cast<size_t>(length);
    text = String(std::string_view(start, used));
    cursor_ += length;
}

void Archive::WriteString(const String& text) {
    int32_t length = text.Length();
    // No zero byte is written after the text, which keeps to StringStreamSize: "abc" takes 4 + 3 =
    // 7 bytes.
    WriteInt32(length);
    if (length > 0)
        WriteBytes(text.GetNarrow(), length);
}

int32_t Archive::ReadInt32() { return ReadValue<int32_t>(); }
void Archive::WriteInt32(int32_t value) { Put(&value, sizeof value); }
uint32_t Archive::ReadUInt32() { return ReadValue<uint32_t>(); }
void Archive::WriteUInt32(uint32_t value) { Put(&value, sizeof value); }
int64_t Archive::ReadInt64() { return ReadValue<int64_t>(); }
void Archive::WriteInt64(int64_t value) { Put(&value, sizeof value); }
uint8_t Archive::ReadByte() { return ReadValue<uint8_t>(); }
void Archive::WriteByte(uint8_t value) { Put(&value, sizeof value); }
// Any nonzero byte reads as true, though WriteBool only writes 0 or 1.
bool Archive::ReadBool() { return ReadByte() != 0; }
void Archive::WriteBool(bool value) { WriteByte(value ? 1 : 0); }
float Archive::ReadFloat() { return ReadValue<float>(); }
void Archive::WriteFloat(float value) { Put(&value, sizeof value); }

bool Archive::ReadBytes(void* out, int32_t count) { return Take(out, count); }

bool Archive::WriteBytes(const void* data, int32_t count) { return Put(data, count); }

}  // namespace QV_Util
