#pragma once
// Chunk headers of the model (".dff") and animation (".anm") files: 12 bytes
// of type, payload size and library stamp, the stamp's two encodings, the
// window of versions the readers accept, and the search for a chunk by type.
#include <cstdint>

#include "modelfiles/chunk_stream.h"

namespace modelfiles {

enum ChunkType : uint32_t {
    kChunkStruct = 0x01,
    kChunkString = 0x02,
    kChunkExtension = 0x03,
    kChunkTexture = 0x06,
    kChunkMaterial = 0x07,
    kChunkMaterialList = 0x08,
    kChunkFrameList = 0x0e,
    kChunkGeometry = 0x0f,
    kChunkClump = 0x10,
    kChunkString16 = 0x13,
    kChunkAtomic = 0x14,
    kChunkGeometryList = 0x1a,
    kChunkAnimation = 0x1b,
};

constexpr uint32_t kHeaderSize = 12;
constexpr uint32_t kOldestVersion = 0x30100;
constexpr uint32_t kNewestVersion = 0x31001;
// What every writer stamps.
constexpr uint32_t kWriteVersion = 0x31001;
constexpr uint32_t kWriteBuild = 0xFFFF;

struct ChunkHeaderInfo {
    uint32_t type = 0;
    uint32_t size = 0;
    uint32_t version = 0;
    uint32_t build = 0;
    bool isContainer = false;
};

void DecodeLibraryStamp(uint32_t stamp, uint32_t* version, uint32_t* build);
uint32_t EncodeLibraryStamp(uint32_t version, uint32_t build);
bool VersionInWindow(uint32_t version);
bool IsContainerChunkType(uint32_t type);

// Any out pointer may be null. False when 12 bytes could not be read.
bool ReadChunkHeader(ChunkStream* stream, uint32_t* type, uint32_t* size, uint32_t* version, uint32_t* build);
ChunkStream* WriteChunkHeader(ChunkStream* stream, uint32_t type, uint32_t size, uint32_t version = kWriteVersion,
                              uint32_t build = kWriteBuild);
// Skips other chunks up to the first of the given type and leaves the stream
// at its payload. Fails on the end of the data or a version outside the
// window (the stream then stands behind that header).
bool SeekChunkOfType(ChunkStream* stream, uint32_t type, uint32_t* size, uint32_t* version);
bool ReadChunkHeaderInfo(ChunkStream* stream, ChunkHeaderInfo* info);

}  // namespace modelfiles
