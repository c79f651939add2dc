#include "win/file_writer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/temp_folder.h"
#include "platform/win/disk_full.h"
#include "win/paths.h"

namespace fs = std::filesystem;

namespace {

// An installation folder holding "saves/slot1.sav" with known bytes.
class FileWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.Ok());
        setenv("QOVA_INSTALL_PATH", folder_.Path().c_str(), 1);
        win::ClearPathCache();
        fs::create_directories(folder_.Path() / "saves");
        std::ofstream(Saves() / "slot1.sav", std::ios::binary) << kOld;
    }
    void TearDown() override {
        unsetenv("QOVA_INSTALL_PATH");
        win::ClearPathCache();
    }
    fs::path Saves() const { return folder_.Path() / "saves"; }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // Every name in the saves folder: a leftover temporary file shows here.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Saves())) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    void ExpectOldFileWhole() {
        EXPECT_EQ(Read(Saves() / "slot1.sav"), kOld);
        EXPECT_EQ(Names(), std::vector<std::string>{"slot1.sav"});
    }

    static constexpr const char* kOld = "old save, still whole";
    TempFolder folder_;
};

}  // namespace

TEST_F(FileWriterTest, ReplacesTheTargetFoundThroughTheResolver) {
    chmod((Saves() / "slot1.sav").c_str(), 0640);
    const std::string text = "new save\r\n";
    ASSERT_TRUE(win::WriteFileSafely("SAVES\\Slot1.SAV", text.data(), text.size()));
    // The existing file (any case) is replaced, keeping its name and mode.
    EXPECT_EQ(Names(), std::vector<std::string>{"slot1.sav"});
    EXPECT_EQ(Read(Saves() / "slot1.sav"), text);
    struct stat st;
    ASSERT_EQ(stat((Saves() / "slot1.sav").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // A new file keeps the case it was given; an empty file is a file.
    ASSERT_TRUE(win::WriteFileSafely("Saves\\Slot2.SAV", "", 0));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Slot2.SAV", "slot1.sav"}));
    EXPECT_EQ(fs::file_size(Saves() / "Slot2.SAV"), 0u);
}

TEST_F(FileWriterTest, AWriterThatGivesUpPartWayLeavesTheOldFile) {
    EXPECT_FALSE(win::WriteFileSafely("saves\\slot1.sav", [](FILE* file) {
        std::fputs("half a sa", file);
        std::fflush(file);  // the bytes reach the disk before the failure
        return false;
    }));
    ExpectOldFileWhole();
}

TEST_F(FileWriterTest, AFullDiskLeavesTheOldFile) {
    // Small writes fail only when the buffer is flushed; large ones fail in
    // the write itself.
    for (size_t size : {size_t(3000), size_t(300000)}) {
        const std::vector<char> bytes(size, 'n');
        bool ok = true;
        {
            DiskFull full(1000);
            ok = win::WriteFileSafely("saves\\slot1.sav", bytes.data(), bytes.size());
        }
        EXPECT_FALSE(ok) << size;
        ExpectOldFileWhole();
    }
}

TEST_F(FileWriterTest, AnUncommittedWriterLeavesNothing) {
    {
        win::FileWriter writer("saves\\slot1.sav");
        ASSERT_NE(writer.File(), nullptr);
        std::fputs("never committed", writer.File());
        std::fflush(writer.File());
        EXPECT_EQ(Names().size(), 2u);  // the temporary file beside the target
    }
    ExpectOldFileWhole();

    win::FileWriter abandoned("saves\\slot1.sav");
    abandoned.Abandon();
    EXPECT_FALSE(abandoned.Commit());
    ExpectOldFileWhole();
}

TEST_F(FileWriterTest, AMissingFolderOrAFolderTargetFails) {
    EXPECT_FALSE(win::WriteFileSafely("missing\\slot1.sav", "x", 1));
    EXPECT_FALSE(fs::exists(folder_.Path() / "missing"));
    // The rename cannot put a file over a folder; the temporary file goes.
    fs::create_directories(Saves() / "folder.sav");
    EXPECT_FALSE(win::WriteFileSafely("saves\\folder.sav", "x", 1));
    fs::remove(Saves() / "folder.sav");
    ExpectOldFileWhole();
}

TEST_F(FileWriterTest, TemporariesOfAKilledWriterGoAtTheNextWriteOfTheFile) {
    // A child killed between writing and renaming: its temporary file stays.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        win::FileWriter writer("saves\\slot1.sav");
        std::fputs("never renamed", writer.File());
        std::fflush(writer.File());
        kill(getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::string left;
    for (const std::string& name : Names())
        if (name.rfind("slot1.sav." + std::to_string(child) + "-", 0) == 0) left = name;
    ASSERT_FALSE(left.empty());
    // Names that only look alike, and the temporary of a running writer
    // (this process), are not the writer's to remove.
    const std::string running = "slot1.sav." + std::to_string(getpid()) + "-99.tmp";
    const std::vector<std::string> kept = {"slot1.sav.old.tmp", "slot1.sav.1-2-3.tmp", "slot2.sav." +
                                           std::to_string(child) + "-1.tmp", running};
    for (const std::string& name : kept) std::ofstream(Saves() / name) << "x";

    const std::string text = "new save";
    ASSERT_TRUE(win::WriteFileSafely("saves\\slot1.sav", text.data(), text.size()));
    EXPECT_EQ(Read(Saves() / "slot1.sav"), text);
    std::vector<std::string> expected = kept;
    expected.push_back("slot1.sav");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected);
}
