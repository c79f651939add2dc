// Reading model files: a clump of many frames and boxes, read from memory
// into checked records and then built into kit objects, as every unit and
// vehicle model is at battle load.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "clump_bytes.h"
#include "modelfiles/chunk.h"
#include "modelfiles/chunk_stream.h"
#include "tools/lib/model_recipe.h"
#include "modelfiles/modelfiles.h"

namespace {

using namespace modelfiles;

std::string Recipe(int boxes) {
    std::ostringstream text;
    text << "frame root\n";
    for (int i = 0; i < boxes; ++i) {
        text << "frame f" << i << " parent=root pos=" << i << ",0,0\n";
        text << "box b" << i << " frame=f" << i << " size=1,1,1 color=120,100,80,255\n";
    }
    return text.str();
}

std::vector<uint8_t> ClumpFileBytes(int boxes) {
    ClumpRecord clump;
    std::string error;
    if (!ParseModelRecipe(Recipe(boxes), clump, error)) std::abort();
    return bench::ClumpFileBytes(clump);
}

void ReadClumpRecords(benchmark::State& state) {
    std::vector<uint8_t> bytes = ClumpFileBytes(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ChunkStream* s = bench::OpenAtClump(bytes);
        ClumpRecord clump;
        benchmark::DoNotOptimize(ReadClumpChunk(s, clump));
        CloseChunkStream(s);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(ReadClumpRecords)->Arg(8)->Arg(64)->Arg(512);

void LoadClumpObjects(benchmark::State& state) {
    std::vector<uint8_t> bytes = ClumpFileBytes(static_cast<int>(state.range(0)));
    bench::LoadAndFree(state, bytes);
}
BENCHMARK(LoadClumpObjects)->Arg(8)->Arg(64)->Arg(512);

}  // namespace
