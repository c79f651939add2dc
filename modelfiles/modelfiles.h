#pragma once
// Model and animation files.
//
// A model file (".dff") is one clump chunk; an animation file (".anm") one
// keyframe-animation chunk. Both are trees of chunks (chunk.h) read from and
// written to a ChunkStream (chunk_stream.h).
//
// Every file is treated as hostile: it may come from the other player. The
// readers parse a chunk into plain records (model_records.h), checking every
// size against its parent's payload, every count against the bytes that
// remain before anything is allocated, and every index against what it
// names; only then are the kit's objects built from the records. A failed
// read leaves a pending error code and a one-line text (model_error.h).
//
// The writers emit records field by field, little-endian, with the stamp of
// version 0x31001, build 0xFFFF. A chunk's header carries its payload size,
// which the Measure functions compute without writing.
#include <cstdint>
#include <string>
#include <vector>

#include "modelfiles/chunk.h"
#include "modelfiles/chunk_stream.h"
#include "modelfiles/model_error.h"
#include "modelfiles/model_records.h"

namespace kit {
class Animation;
class Atomic;
class Clump;
class Geometry;
}  // namespace kit

namespace modelfiles {

// Kit objects.
//
// The stream stands at the clump chunk's payload (the caller found the 0x10
// header with SeekChunkOfType). Returns a new clump owned by the caller
// (kit::Clump::Destroy), or null with the pending error set. The atomics come
// out in the reverse of their file order; siblings of a frame too.
kit::Clump* LoadClumpFromStream(ChunkStream* stream);
// A model read once to be built many times alike: the record and its
// geometries, built once and shared by every clump built from it (one
// reference each); frames, atomics and hierarchies are made anew each time.
struct ClumpTemplate {
    ClumpRecord record;
    std::vector<kit::Geometry*> geometries;  // one reference each
    ClumpTemplate() = default;
    ClumpTemplate(const ClumpTemplate&) = delete;
    ClumpTemplate& operator=(const ClumpTemplate&) = delete;
    ~ClumpTemplate();
};
// As LoadClumpFromStream, the clump left unbuilt: false with the pending
// error set when the chunk or a geometry cannot be read.
bool LoadClumpTemplateFromStream(ChunkStream* stream, ClumpTemplate& out);
// A clump as LoadClumpFromStream builds it from the template's bytes; null
// with the pending error set when a plug-in refuses it.
kit::Clump* BuildClumpFromTemplate(const ClumpTemplate& model);
// Writes the whole clump chunk, header included; null on failure.
kit::Clump* SaveClumpToStream(kit::Clump* clump, ChunkStream* stream);
// The payload size SaveClumpToStream puts in the clump's header.
uint32_t MeasureClumpChunk(kit::Clump* clump);
// Reads the first 0x1b chunk of a file (a game path); null on failure.
kit::Animation* LoadAnimationFile(const std::string& path);
// The stream stands at the animation chunk's payload.
kit::Animation* LoadAnimationFromStream(ChunkStream* stream);
bool WriteAnimationToStream(const kit::Animation* animation, ChunkStream* stream);
uint32_t MeasureAnimation(const kit::Animation* animation);
bool WriteAnimationFile(const kit::Animation* animation, const std::string& path);

// The kit objects of records and the records of kit objects. A record is
// checked as the reader checks a file (it goes through the writer and the
// reader first); null when it does not hold.
kit::Clump* BuildClump(const ClumpRecord& clump);
// The same in two steps, for a record built many times: checked once (the
// record as the reader gives it back; false when it does not hold), then
// built from the checked record each time.
bool CheckClumpRecord(const ClumpRecord& clump, ClumpRecord& checked);
kit::Clump* BuildCheckedClump(const ClumpRecord& checked);
bool CaptureClump(kit::Clump* clump, ClumpRecord& record);
kit::Animation* BuildAnimation(const AnimationRecord& animation);
void CaptureAnimation(const kit::Animation& animation, AnimationRecord& record);

// The game's own atomic-name plug-in (0x1ff), attached to the kit's atomic
// registry at start-up (and by the reader when nobody did). Returns its data
// offset, negative when another plug-in holds the id.
int32_t RegisterAtomicNamePlugin();
// Refuses an empty text (null, the name unchanged); else stores a copy.
kit::Atomic* SetAtomicName(kit::Atomic* atomic, const char* text);
// Null without a name or when the plug-in is not attached.
const char* GetAtomicName(const kit::Atomic* atomic);

// Records.
//
// The stream stands at the clump chunk's payload (found with SeekChunkOfType).
// Geometries carried inside atomics (older files) are appended to the clump's
// geometries, so every atomic names its geometry by index.
bool ReadClumpChunk(ChunkStream* stream, ClumpRecord& clump);
// Writes the whole clump chunk, header included. legacy writes the form older
// than 0x30400: 12-byte atomic structs, each atomic with its own geometry.
bool WriteClumpChunk(ChunkStream* stream, const ClumpRecord& clump, bool legacy = false);
uint32_t MeasureClumpRecord(const ClumpRecord& clump, bool legacy = false);
// The stream stands at the animation chunk's payload.
bool ReadAnimationChunk(ChunkStream* stream, AnimationRecord& animation);
bool WriteAnimationChunk(ChunkStream* stream, const AnimationRecord& animation);
uint32_t MeasureAnimationRecord(const AnimationRecord& animation);

// Whole files by game path (see OpenChunkStream): find the root chunk and
// read it.
bool ReadClumpFile(const std::string& path, ClumpRecord& clump);
bool ReadAnimationRecordFile(const std::string& path, AnimationRecord& animation);
// Written beside the target and renamed over it.
bool WriteClumpFile(const std::string& path, const ClumpRecord& clump, bool legacy = false);
bool WriteAnimationRecordFile(const std::string& path, const AnimationRecord& animation);

// 0x3 (orthonormal) when the rows are unit length, mutually orthogonal and
// right-handed within 0.01, else 0 (a general matrix).
uint32_t FrameMatrixType(const FrameRecord& frame);

}  // namespace modelfiles
