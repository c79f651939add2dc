#pragma once
// A throw-away installation folder with a "data/base" folder, made current
// for the test's lifetime, so the loaders find files written by the test.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "battlefield/data_base.h"
#include "core/file_helpers.h"

class InstallFolder {
public:
    InstallFolder() {
        static int serial = 0;
        root_ = std::filesystem::temp_directory_path() /
                ("qova_db_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
        std::filesystem::create_directories(root_ / "data" / "base");
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(root_);
        boxes().clear();
        SetDataErrorSink([](std::string_view text) { boxes().emplace_back(text); });
    }
    ~InstallFolder() {
        SetDataErrorSink(nullptr);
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

    // The error boxes shown since the folder was made.
    static std::vector<std::string>& boxes() {
        static std::vector<std::string> shown;
        return shown;
    }

private:
    std::filesystem::path root_;
    std::filesystem::path previous_;
};

// The three header lines of a type file with the given version.
inline std::string TypeHeader(int version = 0) {
    return "Heading\n" + std::to_string(version) + "\tversion\nName\tcolumns\n";
}

// A data row whose field k holds `first + k` (field 0 is the name).
inline std::string NumberedRow(const std::string& name, int fieldCount, int first) {
    std::string row = name;
    for (int k = 1; k < fieldCount; ++k) row += "\t" + std::to_string(first + k);
    return row + "\n";
}
