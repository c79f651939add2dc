// Keyframe animation chunks (".anm" files) as records.
#include <cmath>

#include "kit/anim.h"
#include "kit/error.h"
#include "modelfiles/model_chunks.h"
#include "modelfiles/modelfiles.h"

namespace modelfiles {

// Turns the payload of a keyframe animation chunk into an AnimationRecord and back. The reader
// expects the stream just behind the chunk header, while the writer puts out that header itself.
// Both keep one layout: five 4-byte words (version, scheme, keyframe count, flags, duration), then
// one fixed-size record per keyframe. In the file a keyframe names another by its byte offset in
// the keyframe block, in memory by its index, with -1 for none.
bool ReadAnimationChunk(ChunkStream* s, AnimationRecord& a) {
    a = {};
    int32_t version, count;
    if (!ReadI32(s, version)) return false;
    if (version != kAnimationVersion) return BadData("animation version 0x%x is not 0x100", version);
    if (!ReadI32(s, a.scheme)) return false;
    if (a.scheme != kStandardScheme) {
        kit::SetError(kit::kHierarchyPluginId, 2);
        RecordModelErrorf(kErrBadData, "unknown interpolation scheme %d", a.scheme);
        return false;
    }
    if (!ReadI32(s, count) || !ReadI32(s, a.flags) || !ReadReal(s, a.duration)) return false;
    // The player orders and searches keyframes by time: a time that is not
    // a number would break its ordering.
    if (!std::isfinite(a.duration)) return BadData("animation duration is not a number");
    // Checked before the resize, so a corrupt count cannot claim memory the remaining data could
    // not fill. The sign comes first because the cast would turn -1 into a huge count.
    if (count < 0 || !CountFits(s, static_cast<uint32_t>(count), kKeyframeSize, "keyframes"))
        return count < 0 ? BadData("%d keyframes", count) : false;
    a.keyframes.resize(static_cast<size_t>(count));
    for (KeyframeRecord& k : a.keyframes) {
        // Time, rotation (4), translation (3), offset: one read per keyframe.
        uint8_t record[kKeyframeSize];
        if (!ReadExact(s, record, kKeyframeSize)) return false;
        k.time = LeReal(record);
        for (int i = 0; i < 4; ++i) k.rotation[i] = LeReal(record + 4 + 4 * i);
        for (int i = 0; i < 3; ++i) k.translation[i] = LeReal(record + 20 + 4 * i);
        const int32_t offset = LeI32(record + 32);
        if (!std::isfinite(k.time)) return BadData("keyframe time is not a number");
        // An offset that names no keyframe of the block means none.
        bool names = offset >= 0 && offset % int32_t(kKeyframeSize) == 0 && offset / int32_t(kKeyframeSize) < count;
        // With 36-byte records and 3 keyframes, offset 72 gives index 2; 108 (index 3) and 40 (no
        // multiple) give -1.
        k.previous = names ? offset / int32_t(kKeyframeSize) : -1;
    }
    return true;
}

uint32_t MeasureAnimationRecord(const AnimationRecord& a) {
    // 20 is the five words ahead of the keyframes, so this must change together with
    // WriteAnimationChunk.
    return 20 + kKeyframeSize * static_cast<uint32_t>(a.keyframes.size());
}

bool WriteAnimationChunk(ChunkStream* s, const AnimationRecord& a) {
    if (!WriteChunkHeader(s, kChunkAnimation, MeasureAnimationRecord(a)) || !WriteI32(s, kAnimationVersion) ||
        !WriteI32(s, a.scheme) || !WriteU32(s, static_cast<uint32_t>(a.keyframes.size())) || !WriteI32(s, a.flags) ||
        !WriteReal(s, a.duration))
        return false;
    for (const KeyframeRecord& k : a.keyframes) {
        // Reverses the reader's division: index 2 becomes 72.
        int32_t offset = k.previous >= 0 ? k.previous * int32_t(kKeyframeSize) : -1;
        if (!WriteReal(s, k.time) || !WriteRealArray(s, k.rotation, 4) || !WriteRealArray(s, k.translation, 3) ||
            !WriteI32(s, offset))
            return false;
    }
    return true;
}

}  // namespace modelfiles
