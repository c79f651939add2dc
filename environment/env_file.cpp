// The world-file stream.
#include "environment/env_file.h"

#include <cstring>

#include "win/paths.h"

// Wraps one C stream for the world-file readers. Opening closes any earlier stream first, and the
// other calls report failure when none is open. EnvFileSource limits its seeks to the length it
// measured when made.
bool EnvFile::Open(const char* path, const char* mode) {
    Close();
    std::memset(path_, 0, sizeof path_);
    if (path) std::memcpy(path_, path, strnlen(path, sizeof path_ - 1));
    file_ = win::FOpen(path_, mode);
    open_ = file_ ? 1 : 0;
    return file_ != nullptr;
}

void EnvFile::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    open_ = 0;
}

bool EnvFile::Read(void* buffer, size_t size) {
    return file_ && std::fread(buffer, 1, size, file_) == size;
}

bool EnvFile::Seek(long offset, int origin) { return file_ && std::fseek(file_, offset, origin) == 0; }

long EnvFile::Tell() const { return file_ ? std::ftell(file_) : -1; }

long EnvFile::Remaining() const {
    if (!file_) return 0;
    long here = std::ftell(file_);
    if (here < 0 || std::fseek(file_, 0, SEEK_END) != 0) return 0;
    long end = std::ftell(file_);
    // Measuring left the stream at its end, so the position goes back before returning.
    std::fseek(file_, here, SEEK_SET);
    return end > here ? end - here : 0;
}

// With no open file this is -1 + 0 = -1, so SeekTo refuses every position.
EnvFileSource::EnvFileSource(EnvFile& file) : file_(file), size_(file.Tell() + file.Remaining()) {}

bool EnvFileSource::SeekTo(int64_t position) {
    return position >= 0 && position <= size_ && file_.Seek(long(position), SEEK_SET);
}
