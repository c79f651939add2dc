#pragma once
// XXH3 (64 bits) over files as the game reads them, for the checks two
// machines compare before they play one battle: each file's path in lower
// case (the resolver finds a file in any case), its bytes and its length.
#include <cstddef>
#include <cstdint>
#include <string>

struct XXH3_state_s;

namespace QV_Util {

class FileHash {
public:
    FileHash();
    ~FileHash();
    FileHash(const FileHash&) = delete;
    FileHash& operator=(const FileHash&) = delete;

    void Bytes(const void* bytes, size_t count);
    // Eight bytes, little-endian.
    void Number(uint64_t value);
    // The path in lower case and its length.
    void Path(const std::string& windowsPath);
    // The file's bytes and length; a file that cannot be read counts as one
    // of no bytes. With also, the same go into that hash too (the file is
    // read once for both).
    void Contents(const std::string& windowsPath, FileHash* also = nullptr);
    // Path and contents.
    void File(const std::string& windowsPath) {
        Path(windowsPath);
        Contents(windowsPath);
    }
    uint64_t Value() const;

private:
    XXH3_state_s* state_;
};

}  // namespace QV_Util
