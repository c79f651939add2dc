// XXH3 over the files two machines compare.
#include "core/file_hash.h"

#include <cctype>
#include <cstdio>

#include <xxhash.h>

#include "win/paths.h"

namespace QV_Util {

// Feeds everything into one XXH3 state owned by the object, so the order of the calls is part of
// the result. A length follows each path and each file, so that the place where one ends counts
// too.
FileHash::FileHash() : state_(XXH3_createState()) { XXH3_64bits_reset(state_); }

FileHash::~FileHash() { XXH3_freeState(state_); }

void FileHash::Bytes(const void* bytes, size_t count) { XXH3_64bits_update(state_, bytes, count); }

void FileHash::Number(uint64_t value) {
    unsigned char b[8];
    // Shifting gives the same bytes on any machine: 0x0102 goes in as 02, 01 and six zeros.
    for (int k = 0; k < 8; ++k) b[k] = static_cast<unsigned char>(value >> (8 * k));
    Bytes(b, sizeof b);
}

void FileHash::Path(const std::string& windowsPath) {
    std::string lower = windowsPath;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Bytes(lower.data(), lower.size());
    Number(lower.size());
}

void FileHash::Contents(const std::string& windowsPath, FileHash* also) {
    uint64_t length = 0;
    if (FILE* file = win::FOpen(windowsPath, "rb")) {
        unsigned char block[16384];
        size_t got;
        while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
            Bytes(block, got);
            if (also) also->Bytes(block, got);
            length += got;
        }
        std::fclose(file);
    }
    // Counted from the bytes read, so a failed open adds a zero.
    Number(length);
    if (also) also->Number(length);
}

uint64_t FileHash::Value() const { return XXH3_64bits_digest(state_); }

}  // namespace QV_Util
