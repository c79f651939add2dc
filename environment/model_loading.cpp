// Model files into clumps.
#include "environment/model_loading.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kit/clump.h"
#include "kit/geometry.h"
#include "modelfiles/modelfiles.h"
#include "win/debug.h"
#include "win/message_box.h"

namespace {

// Turns model files, on disk or already in memory, into clumps or clump templates, and writes a
// clump back out. Each reader opens a chunk stream, passes it to a helper that finds the clump
// chunk and loads it within that chunk's bounds, then closes the stream whatever the helper
// returned. The tree loader builds on the disk reader, and the atomic callback serves clump walks
// such as the search for a first geometry.
constexpr char kReadingText[] = "Attempting to read dff file: ";
constexpr int kLineBuffer = 300;

// The clump chunk found in the stream, fenced to its payload.
kit::Clump* ReadClumpChunkOf(modelfiles::ChunkStream* stream) {
    uint32_t size = 0;
    if (!modelfiles::SeekChunkOfType(stream, 0x10, &size, nullptr)) return nullptr;
    // The fence ends with this function, so it is gone before the caller closes the stream it was
    // set on.
    modelfiles::StreamLimit fence(stream, size);
    if (!fence.ok()) return nullptr;
    return modelfiles::LoadClumpFromStream(stream);
}

// The same into a template.
bool ReadTemplateChunkOf(modelfiles::ChunkStream* stream, modelfiles::ClumpTemplate& out) {
    uint32_t size = 0;
    if (!modelfiles::SeekChunkOfType(stream, 0x10, &size, nullptr)) return false;
    modelfiles::StreamLimit fence(stream, size);
    return fence.ok() && modelfiles::LoadClumpTemplateFromStream(stream, out);
}

}  // namespace

kit::Clump* ReadDffClump(const char* name, uint32_t* size) {
    if (!name) return nullptr;
    // A long path shortens the line rather than overrunning it; the line
    // end always stays.
    char line[kLineBuffer];
    // sizeof counts the prefix's terminator, so the 1 is for the line feed: 300 - 30 - 1 leaves
    // 269 characters of name, and 29 + 269 + 1 plus the terminator fill the buffer exactly.
    const int room = kLineBuffer - static_cast<int>(sizeof kReadingText) - 1;
    std::snprintf(line, sizeof line, "%s%.*s\n", kReadingText, room, name);
    win::DebugNote(line);

    modelfiles::ChunkStream* stream =
        modelfiles::OpenChunkStream(modelfiles::kStreamFileName, modelfiles::kStreamRead, name);
    if (!stream) return nullptr;
    kit::Clump* clump = ReadClumpChunkOf(stream);
    // The size is measured from the loaded clump, not taken from the chunk header the helper read.
    if (clump && size) *size = modelfiles::MeasureClumpChunk(clump);
    modelfiles::CloseChunkStream(stream);
    return clump;
}

kit::Clump* ReadDffClumpFromMemory(modelfiles::StreamMemoryBlock* image, int keep) {
    if (!image) return nullptr;
    kit::Clump* clump = nullptr;
    modelfiles::ChunkStream* stream =
        modelfiles::OpenChunkStream(modelfiles::kStreamMemory, modelfiles::kStreamRead, image);
    if (stream) {
        clump = ReadClumpChunkOf(stream);
        modelfiles::CloseChunkStream(stream);
    }
    // Only the low byte counts, so a keep of 256 still frees the buffer. The stream reads from
    // this memory, so the free has to follow its close.
    if ((keep & 0xFF) == 0) {
        std::free(image->buffer);
        image->buffer = nullptr;
    }
    return clump;
}

bool ReadDffTemplateFromMemory(modelfiles::StreamMemoryBlock* image, modelfiles::ClumpTemplate& out) {
    if (!image) return false;
    bool read = false;
    if (modelfiles::ChunkStream* stream =
            modelfiles::OpenChunkStream(modelfiles::kStreamMemory, modelfiles::kStreamRead, image)) {
        read = ReadTemplateChunkOf(stream, out);
        modelfiles::CloseChunkStream(stream);
    }
    std::free(image->buffer);
    image->buffer = nullptr;
    return read;
}

kit::Atomic* CollectAtomics(kit::Atomic* atomic, void* data) {
    auto* list = static_cast<AtomicCollection*>(data);
    // count stops at capacity, so afterwards a list that was exactly filled looks the same as one
    // that was cut short.
    if (list->count < list->capacity && list->atomics) list->atomics[list->count++] = atomic;
    return atomic;
}

kit::Geometry* FirstAtomicGeometry(kit::Clump* clump) {
    if (!clump) return nullptr;
    kit::Atomic* first = nullptr;
    // With room for one, the callback drops every atomic after the first; first stays null when
    // the walk reaches none.
    AtomicCollection one{&first, 1, 0};
    clump->ForAllAtomics(CollectAtomics, &one);
    return first ? first->geometry : nullptr;
}

bool LoadTreeModelVariants(const char* base, int tag) {
    if (!base) return false;
    std::string stem(base);
    // The extension goes: from the last full stop after the last separator.
    const size_t dot = stem.find_last_of('.');
    const size_t slash = stem.find_last_of("\\/");
    // "trees\oak.dff" becomes "trees\oak", but in "trees.v2\oak" the full stop belongs to the
    // folder and must stay.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem.erase(dot);
    for (int i = 0; i < 3; ++i) {
        kit::Clump* clump = ReadDffClump((stem + std::to_string(i) + ".dff").c_str(), nullptr);
        if (!clump) return false;
        if (tag == 1) {
            for (kit::Atomic* atomic : clump->atomics) {
                if (!atomic->geometry) continue;
                kit::UserDataList& data = atomic->geometry->user_data;
                const int n = data.Add("tree", kit::UserDataFormat::Int, 1);
                // The value tells the variants apart: 22000, 22001 and 22002. A negative index
                // means there is no entry to write to.
                if (n >= 0) data.Get(n)->SetInt(0, 22000 + i);
            }
        }
        kit::Clump::Destroy(clump);
    }
    return true;
}

void ExportAtomicClump(kit::Atomic* atomic, const char* name) {
    if (!atomic) {
        win::ShowWarningBox("No atomic to export!");
        return;
    }
    modelfiles::ChunkStream* stream =
        name ? modelfiles::OpenChunkStream(modelfiles::kStreamFileName, modelfiles::kStreamWrite, name) : nullptr;
    if (stream && atomic->clump) {
        // The stream writes beside the file and renames it over at the close.
        const bool written = modelfiles::SaveClumpToStream(atomic->clump, stream) != nullptr;
        // The close stands first in the condition so that it runs even after a failed write;
        // success needs both.
        if (modelfiles::CloseChunkStream(stream) && written) {
            win::ShowWarningBox("Wrote model!");
            return;
        }
        win::ShowWarningBox("Couldn't open stream!");
        return;
    }
    if (stream) modelfiles::CloseChunkStream(stream);
    win::ShowWarningBox("Couldn't open stream!");
}
