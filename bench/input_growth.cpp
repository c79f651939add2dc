// Inputs shaped to make work grow faster than their size: a model whose
// frames form one chain, a geometry with a material per triangle, a frame
// with many named animations, counts of vertices and morph targets without
// their data, many material slots, many atomics saved again, and an archive
// of many objects. Models and
// archives come from the other player too, so each is read at 1, 10 and 100
// times the size of a first run; the time should grow about tenfold per
// step.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "clump_bytes.h"
#include "core/archive.h"
#include "core/object.h"

namespace {

using namespace modelfiles;

// 1,000 frames (68 KB) at 1x, each the child of the one before.
void FrameChain(benchmark::State& state) {
    ClumpRecord clump;
    int frames = 1000 * static_cast<int>(state.range(0));
    clump.frames.resize(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) clump.frames[static_cast<size_t>(i)].parent = i - 1;
    std::vector<uint8_t> bytes = bench::ClumpFileBytes(clump);
    bench::LoadAndFree(state, bytes);
}
BENCHMARK(FrameChain)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// One geometry of 600 triangles at 1x, each of its own material.
void MaterialPerTriangle(benchmark::State& state) {
    ClumpRecord clump;
    clump.frames.resize(1);
    GeometryRecord g;
    int materials = 600 * static_cast<int>(state.range(0));
    g.vertexCount = 3;
    g.triangleCount = materials;
    g.morphTargets.resize(1);
    g.morphTargets[0].positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    for (int m = 0; m < materials; ++m) {
        g.triangles.push_back({{0, 1, 2}, static_cast<uint16_t>(m)});
        g.materials.push_back({});
        g.materialSlots.push_back(static_cast<uint32_t>(m));
    }
    clump.geometries.push_back(std::move(g));
    clump.atomics.resize(1);
    std::vector<uint8_t> bytes = bench::ClumpFileBytes(clump);
    bench::LoadAndFree(state, bytes);
}
BENCHMARK(MaterialPerTriangle)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// 500 differently named animations on the root frame at 1x.
void AnimationsOnOneFrame(benchmark::State& state) {
    ClumpRecord clump;
    clump.frames.resize(1);
    clump.frameAnimationFlag = 1;
    FrameAnimationSetRecord set;
    set.hasAnimations = true;
    int animations = 500 * static_cast<int>(state.range(0));
    for (int i = 0; i < animations; ++i) {
        FrameKeyAnimationRecord a;
        a.name = "anim" + std::to_string(i);
        a.keys = {0, 0, 0};
        set.keys12.push_back(std::move(a));
    }
    clump.frames[0].animations = std::move(set);
    std::vector<uint8_t> bytes = bench::ClumpFileBytes(clump);
    bench::LoadAndFree(state, bytes);
}
BENCHMARK(AnimationsOnOneFrame)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// One geometry declaring 65,536 vertices and 100 morph targets at 1x, none
// carrying positions or normals (2.4 KB at 1x).
void MorphTargetsWithoutData(benchmark::State& state) {
    ClumpRecord clump;
    clump.frames.resize(1);
    GeometryRecord g;
    g.vertexCount = 0x10000;
    g.morphTargets.resize(100 * static_cast<size_t>(state.range(0)));
    clump.geometries.push_back(std::move(g));
    clump.atomics.resize(1);
    std::vector<uint8_t> bytes = bench::ClumpFileBytes(clump);
    bench::LoadAndFree(state, bytes);
}
BENCHMARK(MorphTargetsWithoutData)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// 20 geometries at 1x, each declaring 65,536 vertices without data, each
// on an atomic of its own.
void GeometriesWithoutData(benchmark::State& state) {
    ClumpRecord clump;
    clump.frames.resize(1);
    int geometries = 20 * static_cast<int>(state.range(0));
    for (int i = 0; i < geometries; ++i) {
        GeometryRecord g;
        g.vertexCount = 0x10000;
        g.morphTargets.resize(1);
        clump.geometries.push_back(std::move(g));
        clump.atomics.emplace_back();
        clump.atomics.back().geometry = i;
    }
    std::vector<uint8_t> bytes = bench::ClumpFileBytes(clump);
    bench::LoadAndFree(state, bytes);
}
BENCHMARK(GeometriesWithoutData)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// 500 material slots at 1x all naming one material, a triangle on each slot.
void SlotsNamingOneMaterial(benchmark::State& state) {
    ClumpRecord clump;
    clump.frames.resize(1);
    GeometryRecord g;
    g.vertexCount = 3;
    g.morphTargets.resize(1);
    g.morphTargets[0].positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    g.materials.resize(1);
    int slots = 500 * static_cast<int>(state.range(0));
    for (int i = 0; i < slots; ++i) {
        g.materialSlots.push_back(0);
        g.triangles.push_back({{0, 1, 2}, static_cast<uint16_t>(i % 0xFFFF)});
    }
    g.triangleCount = static_cast<int32_t>(g.triangles.size());
    clump.geometries.push_back(std::move(g));
    clump.atomics.resize(1);
    std::vector<uint8_t> bytes = bench::ClumpFileBytes(clump);
    bench::LoadAndFree(state, bytes);
}
BENCHMARK(SlotsNamingOneMaterial)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// 80 atomics at 1x, each on its own frame, loaded and saved again.
void AtomicsLoadedAndSaved(benchmark::State& state) {
    ClumpRecord clump;
    int atomics = 80 * static_cast<int>(state.range(0));
    clump.frames.resize(static_cast<size_t>(atomics) + 1);
    GeometryRecord g;
    g.vertexCount = 3;
    g.morphTargets.resize(1);
    g.morphTargets[0].positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    clump.geometries.push_back(std::move(g));
    clump.atomics.resize(static_cast<size_t>(atomics));
    for (int i = 0; i < atomics; ++i) {
        clump.frames[static_cast<size_t>(i) + 1].parent = 0;
        clump.atomics[static_cast<size_t>(i)].frame = i + 1;
    }
    std::vector<uint8_t> bytes = bench::ClumpFileBytes(clump);
    for (auto _ : state) {
        ChunkStream* s = bench::OpenAtClump(bytes);
        kit::Clump* loaded = LoadClumpFromStream(s);
        CloseChunkStream(s);
        if (!loaded) {
            state.SkipWithError("load failed");
            break;
        }
        ChunkStream* out = OpenChunkStream(kStreamMemory, kStreamWrite, nullptr);
        if (!SaveClumpToStream(loaded, out)) state.SkipWithError("save failed");
        StreamMemoryBlock written;
        CloseChunkStream(out, &written);
        std::free(written.buffer);
        kit::Clump::Destroy(loaded);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(AtomicsLoadedAndSaved)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

class Marker : public QV_Util::Object {
    QV_DECLARE_FACTORY_CLASS(Marker)
};
QV_DEFINE_FACTORY_CLASS(Marker, "BenchMarker", QV_Util::Object)
QV_REGISTER_CLASS(Marker)

// 1,000 named objects at 1x, parsed from one stream.
void ArchiveOfObjects(benchmark::State& state) {
    int objects = 1000 * static_cast<int>(state.range(0));
    std::vector<uint8_t> bytes;
    {
        QV_Util::Archive out;
        for (int i = 0; i < objects; ++i) {
            Marker* m = new Marker();
            m->SetName(QV_Util::String(std::to_string(i)));
            out.Add(m);
        }
        if (!out.ToBytes(bytes)) std::abort();
    }
    for (auto _ : state) {
        QV_Util::Archive in;
        if (!in.FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 0) || in.GetCount() != objects)
            state.SkipWithError("read failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(ArchiveOfObjects)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
