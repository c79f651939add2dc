/*
 * Runs the whole program through QovaMain, steered by environment variables, once with a forced
 * kit failure and once to a normal end after one tick. The first run is judged by its exit code,
 * message boxes and trace log. The second leaves the kit's plug-ins registered, and the test then
 * uses them directly to load a skinned model, save it to memory and read the saved bytes back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "kit/kit.h"
#include "modelfiles/modelfiles.h"
#include "shell/app.h"
#include "shell/app_settings.h"
#include "shell/main_window.h"
#include "shell/render_kit.h"
#include "win/debug.h"
#include "win/message_box.h"
#include "tests/modelfiles/hand_model.h"

namespace {

// The trace must show start step 8 but no step 9, tick or shutdown: a failed step ends the
// start-up at once, and nothing is unwound through the shutdown path.
TEST(Startup, KitFailureShowsTwoBoxesAndEndsWithoutShutdown) {
    std::string cwd = std::filesystem::current_path().string();
    setenv("QOVA_INSTALL_PATH", cwd.c_str(), 1);
    setenv("QOVA_TRACE", "1", 1);
    ForceKitStartFailureForTest(true);

    win::MessageBoxCapture boxes;
    win::DebugOutputCapture log;
    int result = QovaMain({"qova"});

    // The switch and the variables are process-wide, so they are reset before the first assertion
    // that could leave the test early.
    ForceKitStartFailureForTest(false);
    unsetenv("QOVA_TRACE");
    unsetenv("QOVA_INSTALL_PATH");

    EXPECT_EQ(result, 1);
    // Has to be an ASSERT, because the lines below index both boxes.
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Could not Initialize the 3D Environment.");
    EXPECT_EQ(boxes.Boxes()[0].title, "QOVA Application Error");
    EXPECT_EQ(boxes.Boxes()[0].icon, win::MessageBoxIcon::Error);
    EXPECT_EQ(boxes.Boxes()[1].text, "Error in initialization!");
    EXPECT_EQ(boxes.Boxes()[1].title, "QOVA Application Error");
    EXPECT_NE(log.Text().find("trace: start 8 StartRenderKit"), std::string::npos) << log.Text();
    EXPECT_EQ(log.Text().find("trace: start 9"), std::string::npos);
    EXPECT_EQ(log.Text().find("trace: shutdown"), std::string::npos);
    EXPECT_EQ(log.Text().find("trace: tick"), std::string::npos);
    EXPECT_EQ(AppSettings.quit, 1);
    EXPECT_FALSE(HasMainWindow());
}

// Returns the plug-in ids in registry order; the callers compare whole vectors, so a changed order
// fails just as a missing id does.
std::vector<uint32_t> Ids(kit::ObjectKind kind) {
    std::vector<uint32_t> ids;
    for (const kit::PluginEntry& e : kit::Registry(kind).Entries()) ids.push_back(e.id);
    return ids;
}

// After a start-up of the demo installation, the kit's plug-ins are attached
// in their fixed order, and a skinned model whose file carries no render
// rights is set up for skinned drawing and written back with its rights.
TEST(Startup, AttachesTheKitPluginsSoSkinnedModelsAreSetUp) {
    const char* game = std::getenv("QOVA_GAME_DIR");
    // Without the game folder in the environment the test fails rather than being skipped.
    ASSERT_NE(game, nullptr);
    setenv("QOVA_INSTALL_PATH", game, 1);
    // Makes the main loop end by itself, so that QovaMain returns.
    setenv("QOVA_QUIT_AFTER_TICKS", "1", 1);
    win::MessageBoxCapture boxes;
    int result = QovaMain({"qova"});
    unsetenv("QOVA_QUIT_AFTER_TICKS");
    unsetenv("QOVA_INSTALL_PATH");
    ASSERT_EQ(result, 0);
    EXPECT_TRUE(boxes.Boxes().empty());

    using kit::ObjectKind;
    EXPECT_EQ(Ids(ObjectKind::Frame), (std::vector<uint32_t>{0x108, 0x11e, 0x11f}));
    EXPECT_EQ(Ids(ObjectKind::Clump), (std::vector<uint32_t>{0x108}));
    EXPECT_EQ(Ids(ObjectKind::Atomic), (std::vector<uint32_t>{0x1f, 0x116, 0x112, 0x1ff}));
    EXPECT_EQ(Ids(ObjectKind::Geometry), (std::vector<uint32_t>{0x50e, 0x510, 0x11d, 0x116, 0x11f}));

    // The model file the game reads: a skinned geometry, no render rights.
    std::string path = testing::TempDir() + "/skinned.dff";
    std::vector<uint8_t> bytes = hand_model::Model();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is opened for reading.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    using namespace modelfiles;
    ChunkStream* s = OpenChunkStream(kStreamFileName, kStreamRead, path.c_str());
    ASSERT_NE(s, nullptr);
    uint32_t size = 0;
    // The loader runs only once the seek has found a clump chunk; otherwise the pointer stays null
    // and the assertion below reports the pending error.
    kit::Clump* clump = SeekChunkOfType(s, kChunkClump, &size, nullptr) ? LoadClumpFromStream(s) : nullptr;
    CloseChunkStream(s);
    ASSERT_NE(clump, nullptr) << PendingModelErrorText();
    kit::Atomic* a = clump->atomics[0];
    ASSERT_NE(a->geometry->skin, nullptr);
    // The file named no render plug-in, so this id comes from the set-up during loading; it is
    // also in the atomic and geometry lists above.
    EXPECT_EQ(a->render_plugin_id, 0x116u);

    ChunkStream* out = OpenChunkStream(kStreamMemory, kStreamWrite, nullptr);
    EXPECT_NE(SaveClumpToStream(clump, out), nullptr);
    StreamMemoryBlock written;
    // Closing the memory stream hands its buffer to the caller, who must release it with
    // std::free.
    CloseChunkStream(out, &written);
    kit::Clump::Destroy(clump);
    ClumpRecord record;
    StreamMemoryBlock in{written.buffer, written.size};
    ChunkStream* back = OpenChunkStream(kStreamMemory, kStreamRead, &in);
    // Reads the raw record instead of loading a clump, so the rights checked below come from the
    // saved bytes and not from a fresh set-up.
    bool read = SeekChunkOfType(back, kChunkClump, &size, nullptr) && ReadClumpChunk(back, record);
    CloseChunkStream(back);
    // Freed only after the reading stream over the same buffer is closed.
    std::free(written.buffer);
    ASSERT_TRUE(read) << PendingModelErrorText();
    ASSERT_EQ(record.atomics.size(), 1u);
    EXPECT_TRUE(record.atomics[0].hasRenderRights);
    EXPECT_EQ(record.atomics[0].rightsPlugin, 0x116);
}

}  // namespace
