#pragma once
// The chunk readers, writers and size measures of this folder, working on
// the records of model_records.h. Readers start at a chunk's payload with the
// stream fenced to it; writers emit a whole chunk with its header; measures
// give a chunk's payload size, which is what its header carries.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "modelfiles/chunk_io.h"
#include "modelfiles/model_records.h"

namespace modelfiles {

// Strings and textures.
bool IsPlainFileName(const std::string& name);
// Reads the next string chunk (0x02, or 0x13 keeping low bytes), skipping
// chunks of other types; the payload may hold at most maxPayload bytes.
bool ReadStringChunk(ChunkStream* stream, std::string& text, uint32_t maxPayload);
uint32_t MeasureStringChunk(const std::string& text);
bool WriteStringChunk(ChunkStream* stream, const std::string& text);
bool ReadTextureChunk(ChunkStream* stream, TextureRecord& texture);
uint32_t MeasureTextureChunk(const TextureRecord& texture);
bool WriteTextureChunk(ChunkStream* stream, const TextureRecord& texture);

// Geometries and materials. defaults are the surface properties of a
// material whose struct holds 16 bytes or fewer.
bool ReadMaterialChunk(ChunkStream* stream, MaterialRecord& material, const float defaults[3]);
uint32_t MeasureMaterialChunk(const MaterialRecord& material);
bool WriteMaterialChunk(ChunkStream* stream, const MaterialRecord& material);
bool ReadMaterialList(ChunkStream* stream, GeometryRecord& geometry);
uint32_t MeasureMaterialList(const GeometryRecord& geometry);
bool WriteMaterialList(ChunkStream* stream, const GeometryRecord& geometry);
bool ReadGeometryChunk(ChunkStream* stream, GeometryRecord& geometry);
uint32_t MeasureGeometryChunk(const GeometryRecord& geometry);
bool WriteGeometryChunk(ChunkStream* stream, const GeometryRecord& geometry);
// Finds the next geometry chunk and reads it.
bool FindAndReadGeometry(ChunkStream* stream, GeometryRecord& geometry);

// Extension chunks. A reader part handles one plug-in id; ids nobody
// handles are skipped.
enum class PartResult { kSkipped, kRead, kFailed };
using ExtensionReader = std::function<PartResult(uint32_t id, uint32_t size)>;
bool ReadExtensionChunk(ChunkStream* stream, const ExtensionReader& reader);
bool SkipExtensionChunk(ChunkStream* stream);

struct ExtensionPart {
    uint32_t id;
    uint32_t size;
    std::function<bool(ChunkStream*)> write;
};
using ExtensionParts = std::vector<ExtensionPart>;
uint32_t MeasureExtension(const ExtensionParts& parts);
bool WriteExtensionChunk(ChunkStream* stream, const ExtensionParts& parts);

// A plug-in id this folder does not read: kept as bytes when a kit plug-in
// of that object kind registered a stream reader for it, else skipped.
PartResult KeepOtherPlugin(ChunkStream* stream, int objectKind, uint32_t id, uint32_t size,
                           std::vector<PluginBlobRecord>& blobs);
void AppendOtherParts(ExtensionParts& parts, const std::vector<PluginBlobRecord>& blobs);

// Plug-in data, read with the stream fenced to the sub-chunk's payload.
bool ReadUserData(ChunkStream* stream, std::vector<UserDataArrayRecord>& arrays);
uint32_t MeasureUserData(const std::vector<UserDataArrayRecord>& arrays);
bool WriteUserData(ChunkStream* stream, const std::vector<UserDataArrayRecord>& arrays);
bool ReadMeshSet(ChunkStream* stream, const GeometryRecord& geometry, MeshSetRecord& set);
uint32_t MeasureMeshSet(const GeometryRecord& geometry);
bool WriteMeshSet(ChunkStream* stream, const GeometryRecord& geometry);
bool ReadSkin(ChunkStream* stream, uint32_t vertexCount, bool legacy, SkinRecord& skin);
uint32_t MeasureSkin(const SkinRecord& skin);
bool WriteSkin(ChunkStream* stream, const SkinRecord& skin);
bool ReadCollision(ChunkStream* stream, uint32_t triangleCount, std::optional<CollisionRecord>& tree);
uint32_t MeasureCollision(const CollisionRecord& tree);
bool WriteCollision(ChunkStream* stream, const CollisionRecord& tree);
bool ReadHierarchy(ChunkStream* stream, FrameRecord& frame);
uint32_t MeasureHierarchy(const FrameRecord& frame);
bool WriteHierarchy(ChunkStream* stream, const FrameRecord& frame);
bool ReadFrameAnimations(ChunkStream* stream, FrameRecord& frame);
uint32_t MeasureFrameAnimations(const FrameRecord& frame);
bool WriteFrameAnimations(ChunkStream* stream, const FrameRecord& frame);
bool ReadLevelOfDetail(ChunkStream* stream, LevelOfDetailRecord& lod);
uint32_t MeasureLevelOfDetail(const LevelOfDetailRecord& lod);
bool WriteLevelOfDetail(ChunkStream* stream, const LevelOfDetailRecord& lod);

// The extension parts each kind of object writes, in attachment order.
ExtensionParts FrameExtensionParts(const FrameRecord& frame);
ExtensionParts GeometryExtensionParts(const GeometryRecord& geometry);
ExtensionParts AtomicExtensionParts(const AtomicRecord& atomic);
ExtensionParts ClumpExtensionParts(const ClumpRecord& clump);

}  // namespace modelfiles
