#pragma once
// EnvFile: the file stream every world-file reader reads from.
#include <cstdint>
#include <cstdio>

#include "environment/world_layout.h"

class EnvFile {
public:
    static constexpr int kPathSize = 300;

    EnvFile() = default;
    ~EnvFile() { Close(); }
    EnvFile(const EnvFile&) = delete;
    EnvFile& operator=(const EnvFile&) = delete;

    // Keeps the path (at most 299 characters) and opens the game path.
    bool Open(const char* path, const char* mode);
    void Close();
    // True when the whole block was read.
    bool Read(void* buffer, size_t size);
    bool Seek(long offset, int origin);
    long Tell() const;
    // Bytes from the current position to the end; 0 when not open.
    long Remaining() const;
    const char* GetPath() const { return path_; }
    FILE* Handle() const { return file_; }
    bool IsOpen() const { return open_ != 0; }

private:
    char path_[kPathSize] = {};
    FILE* file_ = nullptr;
    uint8_t open_ = 0;
};

// An open EnvFile as the world layout reads it. The file's length is taken
// once, when the source is made.
class EnvFileSource : public world::Source {
public:
    explicit EnvFileSource(EnvFile& file);
    bool Read(void* buffer, size_t size) override { return file_.Read(buffer, size); }
    bool SeekTo(int64_t position) override;
    int64_t Tell() const override { return file_.Tell(); }
    int64_t Size() const override { return size_; }
    const char* Path() const override { return file_.GetPath(); }

private:
    EnvFile& file_;
    int64_t size_;
};
