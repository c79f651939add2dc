#pragma once
// A throw-away installation folder with a "data/base" folder, made current
// for the test's lifetime, so the loaders find files written by the test.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "battlefield/data_base.h"
#include "core/file_helpers.h"
#include "win/message_box.h"

class InstallFolder {
public:
    InstallFolder() {
        static int serial = 0;
        root_ = std::filesystem::temp_directory_path() /
                ("qova_db_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
        std::filesystem::create_directories(root_ / "data" / "base");
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(root_);
        const char* install = std::getenv("QOVA_INSTALL_PATH");
        hadInstall_ = install != nullptr;
        if (install) previousInstall_ = install;
        ::setenv("QOVA_INSTALL_PATH", root_.c_str(), 1);
    }
    ~InstallFolder() {
        if (hadInstall_)
            ::setenv("QOVA_INSTALL_PATH", previousInstall_.c_str(), 1);
        else
            ::unsetenv("QOVA_INSTALL_PATH");
        std::filesystem::current_path(previous_);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    InstallFolder(const InstallFolder&) = delete;
    InstallFolder& operator=(const InstallFolder&) = delete;

    // Writes data/base/<name> with the given text.
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(root_ / "data" / "base" / name, std::ios::binary) << text;
    }

    // The texts of the error boxes shown since the folder was made.
    std::vector<std::string> Boxes() const {
        std::vector<std::string> texts;
        for (const win::MessageBoxRecord& box : capture_.Boxes()) texts.push_back(box.text);
        return texts;
    }

private:
    std::filesystem::path root_;
    std::filesystem::path previous_;
    std::string previousInstall_;
    bool hadInstall_ = false;
    win::MessageBoxCapture capture_;
};

// Appends a tab and the field (one append at a time: gcc 12 warns falsely
// on a temporary built from a literal and a number).
inline void AddField(std::string& row, const std::string& field) {
    row += '\t';
    row += field;
}

// The three header lines of a type file with the given version.
inline std::string TypeHeader(int version = 0) {
    return "Heading\n" + std::to_string(version) + "\tversion\nName\tcolumns\n";
}

// A data row whose field k holds `first + k` (field 0 is the name).
inline std::string NumberedRow(const std::string& name, int fieldCount, int first) {
    std::string row = name;
    for (int k = 1; k < fieldCount; ++k) AddField(row, std::to_string(first + k));
    return row + "\n";
}
