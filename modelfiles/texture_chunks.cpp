// Texture chunks (sampling settings, texture and mask names) and the string
// chunks that carry the names.
#include <vector>

#include "win/paths.h"

#include "modelfiles/model_chunks.h"

namespace modelfiles {

// An empty name names no texture, which is allowed.
bool IsPlainFileName(const std::string& name) { return name.empty() || win::IsPlainFileName(name); }

// Skips chunks of other types until a string chunk turns up, so a name may be preceded by
// unrelated chunks. When the NUL is missing, text is left holding the characters read so far.
bool ReadStringChunk(ChunkStream* s, std::string& text, uint32_t maxPayload) {
    for (;;) {
        uint32_t type, size, version;
        if (!ReadChunkHeader(s, &type, &size, &version, nullptr)) return false;
        if (!VersionInWindow(version))
            return RecordModelErrorf(kErrBadVersion, "string chunk has version 0x%x", version), false;
        if (type != kChunkString && type != kChunkString16) {
            if (!SkipStreamBytes(s, size)) return false;
            continue;
        }
        bool wide = type == kChunkString16;
        uint32_t limit = wide ? 2 * maxPayload : maxPayload;
        // The size comes from the file, so it is checked before a buffer of that size is
        // allocated.
        if (size > limit) return BadData("a name of %u bytes is longer than %u", size, limit);
        std::vector<uint8_t> raw(size);
        if (!ReadExact(s, raw.data(), size)) return false;
        text.clear();
        uint32_t step = wide ? 2 : 1;
        // The NUL must lie inside the payload, so an empty payload fails. In a 16-bit payload of 5
        // bytes only offsets 0 and 2 are looked at, and the odd last byte is ignored.
        for (uint32_t i = 0; i + step <= size; i += step) {
            // Only the low byte of a 16-bit unit is kept, so it alone ends the text.
            if (raw[i] == 0) return true;
            text.push_back(static_cast<char>(raw[i]));
        }
        return BadData("a name has no terminating NUL");
    }
}

// Adds the NUL, then rounds up to a multiple of 4: length 3 gives 4, length 4 gives 8, and an
// empty name still takes 4.
uint32_t MeasureStringChunk(const std::string& text) { return (static_cast<uint32_t>(text.size()) + 4) & ~3u; }

bool WriteStringChunk(ChunkStream* s, const std::string& text) {
    uint32_t size = MeasureStringChunk(text);
    // The zero fill supplies the NUL and the padding.
    std::vector<uint8_t> raw(size, 0);
    std::copy(text.begin(), text.end(), raw.begin());
    return WriteChunkHeader(s, kChunkString, size) && WriteStreamBytes(s, raw.data(), size);
}

bool ReadTextureChunk(ChunkStream* s, TextureRecord& texture) {
    uint8_t word[4];
    if (!ReadStructRecord(s, word, 4)) return false;
    uint32_t bits = LeU32(word);
    texture.filter = bits & 0xFF;
    texture.addressU = (bits >> 8) & 0xF;
    texture.addressV = (bits >> 12) & 0xF;
    // A V mode of 0 takes the U mode: bits 0x0302 give filter 2, U 3 and V 3.
    if (texture.addressV == 0) texture.addressV = texture.addressU;
    texture.noAutoMipmaps = (bits >> 16) & 1;
    // Only their order tells the two string chunks apart: name, then mask.
    if (!ReadStringChunk(s, texture.name, kMaxTextureName) || !ReadStringChunk(s, texture.mask, kMaxTextureName))
        return false;
    for (const std::string* name : {&texture.name, &texture.mask})
        if (!IsPlainFileName(*name)) return BadData("texture name \"%s\" is not a plain file name", name->c_str());
    return SkipExtensionChunk(s);
}

// Leaves out the texture chunk's own header and counts 12 for each header inside it. A name of 4
// characters with no mask gives 12 + 4 + 12 + 8 + 12 + 4 + 12 = 64.
uint32_t MeasureTextureChunk(const TextureRecord& t) {
    return 12 + 4 + 12 + MeasureStringChunk(t.name) + 12 + MeasureStringChunk(t.mask) + 12;
}

bool WriteTextureChunk(ChunkStream* s, const TextureRecord& t) {
    // Masking after the shift keeps an oversized mode out of the next field.
    uint32_t bits = (t.filter & 0xFF) | ((t.addressU << 8) & 0xFFF) | ((t.addressV << 12) & 0xFFFF) |
                    (t.noAutoMipmaps ? 1u << 16 : 0);
    return WriteChunkHeader(s, kChunkTexture, MeasureTextureChunk(t)) && WriteChunkHeader(s, kChunkStruct, 4) &&
           WriteU32(s, bits) && WriteStringChunk(s, t.name) && WriteStringChunk(s, t.mask) &&
           WriteExtensionChunk(s, {});
}

}  // namespace modelfiles
