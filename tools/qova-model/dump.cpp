// qova-model dump: the chunk tree of a file, then what its clump or
// animation holds.
#include <cstdio>
#include <string>

#include "modelfiles/modelfiles.h"
#include "tool.h"

using namespace modelfiles;

namespace {

// Prints a model or animation file in two passes: the raw chunk tree first, then the records
// parsed from it. DumpFile opens the stream for DumpChunks and closes it, then RootType opens the
// file again to decide which record reader runs. DumpChunks calls itself for nested chunks and
// sets a limit around each payload, so an inner walk stays within its parent. The pending model
// error is shared by both passes and is cleared between them, so a message printed at the end
// belongs to the second. A chunk type without a name here gives null, which the caller prints as
// "unknown".
const char* ChunkName(uint32_t type) {
    switch (type) {
    case kChunkStruct: return "struct";
    case kChunkString: return "string";
    case kChunkExtension: return "extension";
    case kChunkTexture: return "texture";
    case kChunkMaterial: return "material";
    case kChunkMaterialList: return "material list";
    case kChunkFrameList: return "frame list";
    case kChunkGeometry: return "geometry";
    case kChunkClump: return "clump";
    case kChunkString16: return "string16";
    case kChunkAtomic: return "atomic";
    case kChunkGeometryList: return "geometry list";
    case kChunkAnimation: return "animation";
    default: return nullptr;
    }
}

// The direct children of an extension are named from this table instead of ChunkName. An id it
// does not list still gets a general word, so the result is not null.
const char* PluginName(uint32_t id) {
    switch (id) {
    case kPluginRenderRights: return "render rights";
    case kPluginFrameAnimation: return "frame animation";
    case kPluginLevelOfDetail: return "level of detail";
    case kPluginSkin: return "skin";
    case kPluginCollision: return "collision";
    case kPluginHierarchy: return "hierarchy";
    case kPluginUserData: return "user data";
    case kPluginAtomicName: return "atomic name";
    case kPluginMeshSet: return "mesh set";
    case kPluginNativeData: return "native data";
    default: return "plug-in";
    }
}

// Walks the chunks inside the fence; extension payloads list plug-ins.
bool DumpChunks(ChunkStream* s, int depth, bool plugins) {
    // At depth 0 this covers the whole stream; in a nested call it covers what the caller's limit
    // still leaves.
    while (StreamBytesLeft(s) > 0) {
        uint32_t type, size, version, build;
        if (!ReadChunkHeader(s, &type, &size, &version, &build)) return false;
        const char* name = plugins ? PluginName(type) : ChunkName(type);
        // The empty string padded to a width of 2 * depth makes the indent, so depth 3 gives six
        // spaces.
        std::printf("%*s0x%x %s, %u bytes, version 0x%x build 0x%x\n", 2 * depth, "", type, name ? name : "unknown",
                    size, version, build);
        // Holds until the end of this round of the loop, so both the nested walk and the skip
        // below stay inside this payload.
        StreamLimit fence(s, size);
        if (!fence.ok()) return false;
        // A plug-in's payload is not walked, and neither is a struct's, since both hold plain data
        // here. The depth test bounds the recursion on a deeply nested file: chunks at depth 32
        // are still printed, but not entered.
        bool nested = !plugins && depth < 32 && (type == kChunkExtension || (type != kChunkStruct && IsContainerChunkType(type)));
        // The last argument makes the next level read its ids as plug-ins when this chunk is an
        // extension.
        if (nested && !DumpChunks(s, depth + 1, type == kChunkExtension)) return false;
        // Nothing is left after a nested walk. An unwalked payload is skipped whole, so that the
        // next header is read from the right byte. The cast loses nothing, because what is left
        // cannot exceed the 32-bit size.
        uint64_t left = StreamBytesLeft(s);
        if (left > 0 && !SkipStreamBytes(s, static_cast<uint32_t>(left))) return false;
    }
    return true;
}

void DumpClump(const ClumpRecord& c) {
    std::printf("frames: %zu\n", c.frames.size());
    for (size_t i = 0; i < c.frames.size(); ++i) {
        const FrameRecord& f = c.frames[i];
        std::printf("  frame %zu: parent %d, position (%g, %g, %g)", i, f.parent, f.position[0], f.position[1],
                    f.position[2]);
        if (f.nodeId) std::printf(", node %d", *f.nodeId);
        if (f.hierarchy) std::printf(", hierarchy of %zu nodes", f.hierarchy->nodes.size());
        if (!f.userData.empty()) std::printf(", %zu user-data arrays", f.userData.size());
        // The keys lie in two lists, so the count is their sum.
        if (f.animations) std::printf(", %zu key animations", f.animations->keys12.size() + f.animations->keys16.size());
        std::printf("\n");
    }
    std::printf("atomics: %zu\n", c.atomics.size());
    for (size_t i = 0; i < c.atomics.size(); ++i) {
        const AtomicRecord& a = c.atomics[i];
        std::printf("  atomic %zu: frame %d, geometry %d, flags 0x%02x", i, a.frame, a.geometry, a.flags);
        if (a.name) std::printf(", name \"%s\"", a.name->c_str());
        if (a.hasRenderRights) std::printf(", render rights 0x%x/%d", a.rightsPlugin, a.rightsExtra);
        if (a.levelOfDetail) std::printf(", level of detail to %g", a.levelOfDetail->farRange);
        std::printf("\n");
    }
    std::printf("geometries: %zu\n", c.geometries.size());
    for (size_t i = 0; i < c.geometries.size(); ++i) {
        const GeometryRecord& g = c.geometries[i];
        std::printf("  geometry %zu: flags 0x%x, %d vertices, %d triangles, %zu morph targets, %u coordinate sets",
                    i, g.flags, g.vertexCount, g.triangleCount, g.morphTargets.size(), g.texCoordSets);
        if (g.skin) std::printf(", skin of %u bones", g.skin->boneCount);
        if (g.collision) std::printf(", collision tree of %zu leaves", g.collision->leaves.size());
        if (g.meshSet) std::printf(", %zu meshes", g.meshSet->meshes.size());
        std::printf("\n");
        for (size_t m = 0; m < g.materialSlots.size(); ++m) {
            // A slot holds an index into the materials, so two slots that share a material print
            // it twice under different slot numbers.
            const MaterialRecord& mat = g.materials[g.materialSlots[m]];
            std::printf("    material %zu: colour %u,%u,%u,%u", m, mat.color[0], mat.color[1], mat.color[2], mat.color[3]);
            if (mat.texture)
                std::printf(", texture \"%s\" mask \"%s\" filter %u address %u/%u", mat.texture->name.c_str(),
                            mat.texture->mask.c_str(), mat.texture->filter, mat.texture->addressU, mat.texture->addressV);
            std::printf("\n");
        }
    }
}

}  // namespace

// Gives the type of the first clump or animation chunk at the top level, stepping over others
// whole. 0 stands both for a file that does not open and for one that holds neither.
uint32_t RootType(const std::string& path) {
    ChunkStream* s = OpenChunkStream(kStreamFileName, kStreamRead, path.c_str());
    if (!s) return 0;
    uint32_t type = 0, size = 0;
    while (ReadChunkHeader(s, &type, &size, nullptr, nullptr)) {
        if (type == kChunkClump || type == kChunkAnimation) break;
        if (!SkipStreamBytes(s, size)) break;
    }
    // The loop also ends when a header or a skip fails, and type may then hold some other chunk's
    // id, so it is tested again.
    bool found = type == kChunkClump || type == kChunkAnimation;
    CloseChunkStream(s);
    // Running out of chunks is a normal answer here, so the error it may leave must not turn up in
    // a later message.
    ClearModelError();
    return found ? type : 0;
}

// Returns 0 when both passes succeed, otherwise 1. The tree is printed before the contents are
// parsed, so a file that fails in the second pass has still shown its structure.
int DumpFile(const std::string& path) {
    ChunkStream* s = OpenChunkStream(kStreamFileName, kStreamRead, path.c_str());
    if (!s) {
        std::printf("qova-model: %s: cannot be opened\n", path.c_str());
        return 1;
    }
    bool ok = DumpChunks(s, 0, false);
    CloseChunkStream(s);
    if (!ok) {
        std::printf("qova-model: %s: %s\n", path.c_str(), PendingModelErrorText().c_str());
        return 1;
    }
    ClearModelError();
    ClumpRecord clump;
    AnimationRecord animation;
    // The record readers take a path and not a stream, so the file is read again from the start.
    uint32_t root = RootType(path);
    if (root == kChunkClump && ReadClumpFile(path, clump)) {
        DumpClump(clump);
    } else if (root == kChunkAnimation && ReadAnimationRecordFile(path, animation)) {
        std::printf("animation: %zu keyframes, duration %g s, flags 0x%x\n", animation.keyframes.size(),
                    animation.duration, animation.flags);
    } else if (root == 0) {
        std::printf("qova-model: %s: holds no clump or animation chunk\n", path.c_str());
        return 1;
    } else {
        // Reached when the root type is known but its reader failed; the test for 0 has to come
        // before this branch.
        std::printf("qova-model: %s: %s\n", path.c_str(), PendingModelErrorText().c_str());
        return 1;
    }
    return 0;
}
