#pragma once
// A fresh working folder for one test: made and entered on construction,
// left and removed on destruction.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

class WorkFolder {
public:
    explicit WorkFolder(const char* prefix) {
        std::string pattern = ::testing::TempDir() + prefix + "_XXXXXX";
        if (!mkdtemp(pattern.data())) {
            ADD_FAILURE() << "no working folder " << pattern;
            return;
        }
        folder_ = pattern;
        before_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
    }
    ~WorkFolder() {
        if (folder_.empty()) return;
        std::filesystem::current_path(before_);
        std::filesystem::remove_all(folder_);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

private:
    std::filesystem::path folder_, before_;
};
