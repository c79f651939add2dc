#pragma once
// The one way the game and its tools write a file: the bytes go to a new
// file beside the target (same folder, so the rename cannot cross a file
// system), are flushed and synced to disk, and only then is the new file
// renamed over the target and the folder synced. A failure at any point, or
// a crash, leaves either the old file whole or the new one whole, never a
// part of either, and a failed write removes what it made. What a killed
// writer left beside the target is removed at the next write of it.
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace win {

// One file being written. The target is a game path, resolved like every
// other; the temporary file lives beside it until Commit or destruction.
class FileWriter {
public:
    explicit FileWriter(std::string_view windowsPath);
    // Abandons the write unless it was committed.
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Open on the temporary file; null when it could not be made.
    FILE* File() const { return file_; }
    // Flushes, syncs, renames over the target and syncs the folder. False
    // when any step fails; the target is then as it was, unless only the
    // last step failed (the new file is in place, but a crash may lose the
    // rename).
    bool Commit();
    // Drops the temporary file; the target stays as it was.
    void Abandon();

private:
    std::string target_;
    std::string temporary_;
    FILE* file_ = nullptr;
};

// Writes a whole file: write gets the open temporary file and returns false
// to give up. True when the target now holds exactly what write wrote.
bool WriteFileSafely(std::string_view windowsPath, const std::function<bool(FILE*)>& write);
bool WriteFileSafely(std::string_view windowsPath, const void* bytes, size_t size);

// Why the last write of this thread that failed did ("Permission denied",
// "No space left on device"), for a message to the player.
std::string LastWriteFailure();
// Keeps errno as the reason of a failed write made on a FileWriter's file.
void NoteWriteFailure();

}  // namespace win
