// qova-world cover: a world's cover map computed windowless by the game's
// own code, its cache written beside the world file.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "battlefield/cover_map.h"
#include "battlefield/data_base.h"
#include "battlefield/terrain_map.h"
#include "core/file_helpers.h"
#include "environment/environment.h"
#include "environment/land.h"
#include "environment/world_file.h"
#include "tool.h"
#include "tools/lib/tool_arguments.h"
#include "win/message_box.h"
#include "win/paths.h"

namespace {

int Fail(const std::string& path, const std::string& text) { return tool::Fail("qova-world", path, text); }

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The cache goes beside the world. The computation's console lines ("Percent
// done = ...", one a row) become a line every 5 per cent with the time so far:
// a build step of minutes says how far it is.
class ToolSeam : public CoverMapSeam {
public:
    explicit ToolSeam(std::string world) : world_(std::move(world)), start_(std::chrono::steady_clock::now()) {}
    std::string WorldPath() override { return world_; }
    void SetConsoleVisible(bool) override {}
    void ConsolePrint(const char* text) override {
        double percent = 0;
        if (std::sscanf(text, "Percent done = %lf", &percent) != 1) return;
        const int step = static_cast<int>(percent / kStep);
        if (step <= shown_ || step * kStep >= 100) return;
        shown_ = step;
        const std::string name = std::filesystem::path(world_).filename().string();
        std::printf("%s.wld: cover %d%% computed, %.0f s\n", name.c_str(), step * kStep, SecondsSince(start_));
        std::fflush(stdout);
    }
    void RenderFrame() override {}
    double Seconds() const { return SecondsSince(start_); }

private:
    static constexpr int kStep = 5;
    std::string world_;
    std::chrono::steady_clock::time_point start_;
    int shown_ = 0;
};

}  // namespace

int ComputeCover(const std::string& worldPath, const std::string& install) {
    std::ifstream in(worldPath, std::ios::binary);
    if (!in) return Fail(worldPath, "cannot be read");
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

    // The element table of the world's installation, read by the game's loader.
    setenv("QOVA_INSTALL_PATH", install.c_str(), 1);
    win::ClearPathCache();
    win::MessageBoxCapture boxes;
    ensure_data_base_tables();
    if (!load_elements_table() || !boxes.Boxes().empty())
        return Fail(install, "holds no readable data\\base\\3d_elements.txt");

    world::MemorySource source(bytes.data(), bytes.size());
    EnvironmentSettings settings;
    WorldFileReader reader(source, settings);
    if (!reader.Read()) return Fail(worldPath, reader.Error());

    terrain_map map;
    map.set_world(&reader.Grid(), &reader.Land().Heights());
    if (map.init_size() <= 0) return Fail(worldPath, "has no terrain grid");
    map.build_cells();

    std::string base;
    StripExtension(worldPath, base);
    const std::string cache = base + ".cov";
    // Always computed afresh: the world may have changed since.
    std::filesystem::remove(cache);
    ToolSeam seam(base);
    SetCoverMapSeam(&seam);
    TheTerrainMap = &map;
    CoverMapClass cover;
    const bool done = cover.Allocate() && cover.LoadOrCompute();
    TheTerrainMap = nullptr;
    SetCoverMapSeam(nullptr);
    std::error_code ec;
    const auto size = std::filesystem::file_size(cache, ec);
    const auto n = uintmax_t(map.width);
    if (!done || ec || size != 16 * n * n + 4 * n) return Fail(cache, "cannot be written");
    std::printf("%s: cover of %d x %d cells in %.1f s\n", cache.c_str(), map.width, map.width, seam.Seconds());
    return 0;
}
