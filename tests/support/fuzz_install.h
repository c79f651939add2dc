#pragma once
// A scratch installation for fuzz targets: a fresh folder that
// QOVA_INSTALL_PATH names, with files put into it by game path. Each input
// is written over its file in place, with no sync and no rename: the
// folder's cached listing stays good and an input never waits on the disk.
// Fuzz targets only: the game writes through win/file_writer.h.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "battle/data_bases.h"
#include "win/message_box.h"
#include "win/paths.h"

// The source tree's data bases, for targets whose inputs name group types;
// the reader's complaints go to the log, not to a box on screen.
inline void LoadSourceDataBases() {
    const char* source = std::getenv("QOVA_SOURCE_DIR");
    const std::filesystem::path root = source ? std::filesystem::path(source)
                                              : std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
    ::setenv("QOVA_INSTALL_PATH", root.c_str(), 1);
    win::ClearPathCache();
    win::SetMessageBoxesOnScreen(false);
    load_data_bases();
}

class FuzzInstall {
public:
    FuzzInstall() {
        // In memory where the machine has it: rewriting a file on disk
        // costs the file system more than the input costs the reader.
        std::error_code ec;
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string folder = (base / "qova_fuzz_XXXXXX").string();
        if (!::mkdtemp(folder.data())) std::abort();
        root_ = folder;
        ::setenv("QOVA_INSTALL_PATH", root_.c_str(), 1);
        win::ClearPathCache();
    }
    ~FuzzInstall() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    FuzzInstall(const FuzzInstall&) = delete;
    FuzzInstall& operator=(const FuzzInstall&) = delete;

    // Writes the bytes at the game path ("game\\operations\\a.op"), making
    // its folders.
    void Put(const std::string& gamePath, const void* data, size_t size) {
        const std::string path = win::ResolvePath(gamePath);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || std::fwrite(data, 1, size, file) != size) std::abort();
        std::fclose(file);
    }
    void Put(const std::string& gamePath, const std::string& text) { Put(gamePath, text.data(), text.size()); }

    const std::string& Root() const { return root_; }

private:
    std::string root_;
};
