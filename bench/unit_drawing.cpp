// The drawing of a full table of figures on the GL device (run it under a
// display, Xvfb for one): 280 soldier figures of the demo installation in
// view, each posed by its own hierarchy playing the walk, skinned and drawn,
// one frame an iteration, presented; the second run also draws each
// figure's markers as the soldier-marker pass does: a nation badge facing
// the camera over him and a blood decal flat beside him, each one quad of
// the marker table with its own transform.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gfx/kit_render.h"
#include "gfx/window.h"
#include "kit/anim.h"
#include "kit/clump.h"
#include "environment/env_device.h"
#include "kit/frame.h"
#include "kit/texture.h"
#include "modelfiles/modelfiles.h"
#include "presentation/soldier_markers.h"
#include "win/paths.h"

#ifndef QOVA_GAME_DIR
// Used only when the build does not define the directory itself. It is relative, so it is resolved
// against the directory the benchmark is started in.
#define QOVA_GAME_DIR "build/game"
#endif

namespace {

// A multiple of kColumns, so the table is 14 full rows of 20 and the depth worked out from
// kFigures / kColumns is exact.
constexpr int kFigures = 280;
constexpr int kColumns = 20;
constexpr float kSpacing = 3.0f;
// Both the step each frame advances the walk by and the offset between starting poses. It is
// fixed, so an iteration does the same posing work however fast frames come.
constexpr float kTickSeconds = 0.067f;

// The scene both benchmarks share. A failed construction leaves it partly built, so window and
// error must be tested before anything is drawn.
struct Table {
    std::unique_ptr<gfx::Window> window;
    std::unique_ptr<gfx::KitRenderer> drawing;
    std::vector<kit::Clump*> figures;
    kit::Animation* walk = nullptr;
    std::string error;

    Table() {
        ::setenv("QOVA_INSTALL_PATH", QOVA_GAME_DIR, 1);
        // Comes after the change of installation path and before the first load, so that no path
        // found under an earlier setting is used.
        win::ClearPathCache();
        gfx::WindowOptions options;
        options.fullScreen = false;
        options.hidden = true;
        window = gfx::Window::Open(options, &error);
        if (!window) return;
        drawing = std::make_unique<gfx::KitRenderer>(window->GetDevice());
        modelfiles::ClumpRecord record;
        const std::string figure = std::string(QOVA_GAME_DIR) + "/models/unit_dff/1004.dff";
        walk = modelfiles::LoadAnimationFile("models\\rifle\\019.anm");
        if (!modelfiles::ReadClumpFile(figure, record) || !walk) {
            error = "no figure 1004 or walk 019 in " + std::string(QOVA_GAME_DIR);
            return;
        }
        // The clump file is read once and built 280 times. Each figure gets its own hierarchy, but
        // all of them play the one walk.
        for (int i = 0; i < kFigures; ++i) {
            kit::Clump* c = modelfiles::BuildClump(record);
            // A clump that was not built and one without a frame both end as a null hierarchy, so
            // one test below covers every case.
            kit::AnimHierarchy* h = c && c->frame ? kit::FindHierarchy(c->frame) : nullptr;
            if (!h) {
                error = "the figure has no hierarchy";
                return;
            }
            h->flags |= kit::kHierarchyLocalSpace;
            h->SetAnimation(walk);
            // Fifteen starting poses: figure 14 starts at 14 * 0.067 = 0.938 s and figure 15 at 0
            // again.
            h->SetTime(kTickSeconds * float(i % 15));
            for (kit::Atomic* a : c->atomics) a->hierarchy = h;
            // Column gives x and row gives z: figure 45 is in column 5 of row 2 and stands at (15,
            // 0, 6).
            c->frame->modelling.pos = kit::V3d(float(i % kColumns) * kSpacing, 0, float(i / kColumns) * kSpacing);
            c->frame->UpdateObjects();
            figures.push_back(c);
        }
    }
    ~Table() {
        // The figures go before the walk their hierarchies play, and the renderer goes while the
        // window whose device it was given still exists.
        for (kit::Clump* c : figures) kit::Clump::Destroy(c);
        drawing.reset();
        if (walk) kit::Animation::Destroy(walk);
    }
};

Table& TheTable() {
    // Built on the first call and kept until exit, so the loading is paid once and stays out of
    // the timed loops.
    static Table table;
    return table;
}

// Badge and decal of each figure through the soldier-marker controller's
// quad and textures, with the states that pass sets.
void DrawMarkers(Table& t, SoldierDataGraphicsController& markers) {
    gfx::Device& device = t.window->GetDevice();
    device.SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
    device.SetRenderState(gfx::RenderState::SrcBlend, gfx::BlendSrcAlpha);
    for (size_t i = 0; i < t.figures.size(); ++i) {
        const kit::V3d& p = t.figures[i]->frame->modelling.pos;
        // Set again for each figure because the decal below changes it. The badge is added to the
        // picture behind it.
        device.SetRenderState(gfx::RenderState::DestBlend, gfx::BlendOne);
        // Scaled, then pitched by 1.178 radians (67.5 degrees), then moved over the figure;
        // another order would turn or scale the offset too.
        markers.DrawQuad(gfx::ScalingMatrix(0.5f, 1, 0.5f) * gfx::RotationYawPitchRoll(0, 1.1780974f, 0) *
                             gfx::TranslationMatrix(p.x + 0.5f, p.y + 3.0f, p.z - 0.5f),
                         18);
        device.SetRenderState(gfx::RenderState::DestBlend, gfx::BlendInvSrcAlpha);
        markers.DrawQuad(gfx::ScalingMatrix(0.7f, 1, 0.7f) * gfx::TranslationMatrix(p.x + 0.5f, p.y, p.z), int32_t(i % 6));
    }
    // Only the blending switch is turned back; the two blend factors stay as last set.
    device.SetRenderState(gfx::RenderState::AlphaBlendEnable, 0);
}

void PoseSkinAndDraw(benchmark::State& state, bool withMarkers) {
    Table& t = TheTable();
    if (!t.window || !t.error.empty()) {
        state.SkipWithError(t.error.c_str());
        return;
    }
    gfx::Device& device = t.window->GetDevice();
    SetEnvironmentDevice(&device);
    // The image path is shared by the whole process, so the old one is kept to be put back after
    // the loop.
    const std::string imagePath = kit::GetImagePath();
    kit::SetImagePath("textures\\");
    kit::SetPathResolver([](std::string_view path) { return win::ResolvePath(path); });
    kit::RegisterImageFormat("bmp", kit::ReadBmp);
    std::unique_ptr<SoldierDataGraphicsController> markers;
    if (withMarkers) markers = std::make_unique<SoldierDataGraphicsController>();
    if (markers && !markers->GetTexture(18)) {
        state.SkipWithError("no marker textures in the installation");
        return;
    }
    // Distances between the outermost figures, not counts times spacing: 19 * 3 = 57 across and 13
    // * 3 = 39 deep.
    const float across = float(kColumns - 1) * kSpacing;
    const float deep = float(kFigures / kColumns - 1) * kSpacing;
    // From behind and above the table, all of it in view.
    device.SetTransform(gfx::Transform::View,
                        gfx::LookAtLH({across / 2, 40, -30}, {across / 2, 0, deep / 2}, {0, 1, 0}));
    device.SetTransform(gfx::Transform::Projection, gfx::PerspectiveFovLH(1.0f, 1024.0f / 768.0f, 1, 1200));
    for (auto _ : state) {
        for (kit::Clump* c : t.figures) {
            // The constructor gave all atomics of a figure the same hierarchy, so the first one's
            // stands for the figure and is advanced once.
            kit::AnimHierarchy* h = c->atomics.front()->hierarchy;
            h->AddTime(kTickSeconds);
            h->UpdateMatrices();
        }
        device.BeginScene();
        device.Clear(gfx::ClearTarget | gfx::ClearZBuffer, gfx::MakeColor(90, 120, 170), 1);
        device.SetTransform(gfx::Transform::World, gfx::Matrix::Identity());
        for (kit::Clump* c : t.figures)
            for (kit::Atomic* a : c->atomics) t.drawing->DrawAtomic(*a);
        // After all the figures, since the markers blend with what is already drawn.
        if (markers) DrawMarkers(t, *markers);
        device.EndScene();
        t.window->Present();
    }
    // The controller goes first, while the device and path settings it was made under are still in
    // place.
    markers.reset();
    kit::SetImagePath(imagePath);
    kit::SetPathResolver(nullptr);
    SetEnvironmentDevice(nullptr);
    state.counters["figures"] = kFigures;
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void PoseSkinAndDrawTheFullTable(benchmark::State& state) { PoseSkinAndDraw(state, false); }
void PoseSkinAndDrawTheFullTableWithMarkers(benchmark::State& state) { PoseSkinAndDraw(state, true); }
// Wall time, so waiting in Present counts, and the frames_per_second rate is divided by the same
// time.
BENCHMARK(PoseSkinAndDrawTheFullTable)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PoseSkinAndDrawTheFullTableWithMarkers)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
