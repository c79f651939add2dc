/*
 * Takes a short walk animation from its text recipe to chunk bytes and back, both as a plain
 * record and as a kit animation. Walk parses the recipe, Bytes writes it to memory and Read loads
 * it again, and the tests patch single words in between to see what the reader accepts. The
 * offsets build on one layout: a 12-byte chunk header, 20 bytes of fixed data, then 36 bytes for
 * each keyframe, with the offset of the node's previous keyframe at byte 32.
 */
#include <gtest/gtest.h>

#include "kit/kit.h"
#include "model_fixtures.h"

using namespace modelfiles;

namespace {

// Two nodes with five keys. Each node has its first key at time 0, and the keys of both nodes are
// mixed, so a key's predecessor is not simply the line above it.
const char* kWalk = R"(
animation duration=1.5 flags=3
key 0 time=0
key 1 time=0 pos=0,1,0
key 0 time=1.5 rot=0,0.7071068,0,0.7071068
key 1 time=0.75 pos=0,1.2,0
key 1 time=1.5 pos=0,1,0
)";

AnimationRecord Walk() {
    AnimationRecord a;
    std::string error;
    EXPECT_TRUE(ParseAnimationRecipe(kWalk, a, error)) << error;
    return a;
}

std::vector<uint8_t> Bytes(const AnimationRecord& a) {
    return fixtures::WriteToMemory([&](ChunkStream* s) { return WriteAnimationChunk(s, a); });
}

// Errors are cleared first, so the pending text a test looks at afterwards comes from this read.
bool Read(std::vector<uint8_t>& bytes, AnimationRecord& a) {
    ClearModelError();
    return fixtures::ReadFromMemory(bytes, kChunkAnimation, [&](ChunkStream* s) { return ReadAnimationChunk(s, a); });
}

}  // namespace

TEST(AnimationFile, RecipeLinksEachKeyToItsNodesPrevious) {
    AnimationRecord a = Walk();
    ASSERT_EQ(a.keyframes.size(), 5u);
    EXPECT_EQ(a.keyframes[0].previous, -1);
    EXPECT_EQ(a.keyframes[1].previous, -1);
    // The third key is node 0's second, so it points to index 0. The fourth and fifth belong to
    // node 1 and point to 1 and 3.
    EXPECT_EQ(a.keyframes[2].previous, 0);
    EXPECT_EQ(a.keyframes[3].previous, 1);
    EXPECT_EQ(a.keyframes[4].previous, 3);
    std::string error;
    EXPECT_FALSE(ParseAnimationRecipe("key 1 time=0\n", a, error));  // node 0 has no keys
}

TEST(AnimationFile, RoundTripThroughTheKit) {
    AnimationRecord walk = Walk();
    std::vector<uint8_t> bytes = Bytes(walk);
    ASSERT_EQ(bytes.size(), 12 + 20 + 36 * 5u);
    // The fifth keyframe starts at 12 + 20 + 144 = 176. Its link is a byte offset from the first
    // keyframe: index 3 gives 108.
    EXPECT_EQ(fixtures::GetWord(bytes, 12 + 20 + 36 * 4 + 32), 3 * 36u);  // the previous key's offset
    kit::Animation* anim = nullptr;
    ASSERT_TRUE(fixtures::ReadFromMemory(bytes, kChunkAnimation, [&](ChunkStream* s) {
        return (anim = LoadAnimationFromStream(s)) != nullptr;
    }));
    EXPECT_EQ(anim->NumKeyframes(), 5);
    EXPECT_EQ(anim->NumNodes(), 2);
    EXPECT_FLOAT_EQ(anim->duration, 1.5f);
    EXPECT_EQ(anim->flags, 3);
    EXPECT_EQ(anim->keyframes[4].prev, &anim->keyframes[3]);
    // The measured size leaves out the 12-byte chunk header.
    EXPECT_EQ(MeasureAnimation(anim), bytes.size() - 12);
    std::vector<uint8_t> again =
        fixtures::WriteToMemory([&](ChunkStream* s) { return WriteAnimationToStream(anim, s); });
    EXPECT_EQ(again, bytes);

    std::string path = testing::TempDir() + "/walk.anm";
    ASSERT_TRUE(WriteAnimationFile(anim, path));
    kit::Animation::Destroy(anim);
    anim = LoadAnimationFile(path);
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->NumKeyframes(), 5);
    kit::Animation::Destroy(anim);
}

TEST(AnimationFile, EmptyAnimationAndAChunkBeforeIt) {
    AnimationRecord empty;
    empty.duration = 2.0f;
    std::vector<uint8_t> bytes = fixtures::WriteToMemory([&](ChunkStream* s) {
        // An unrelated chunk with a 4-byte payload comes first, so the reader has to step over it
        // to find the animation.
        return WriteChunkHeader(s, 0x55, 4) && WriteU32(s, 0) && WriteAnimationChunk(s, empty);
    });
    AnimationRecord back;
    ASSERT_TRUE(Read(bytes, back));
    EXPECT_TRUE(back.keyframes.empty());
    EXPECT_EQ(back.duration, 2.0f);
}

TEST(AnimationFile, PreviousOffsetsThatNameNoKeyframeMeanNone) {
    AnimationRecord walk = Walk();
    std::vector<uint8_t> bytes = Bytes(walk);
    size_t last = 12 + 20 + 36 * 4 + 32;
    // These are a negative offset, one that is no multiple of 36, one just past the fifth keyframe
    // (5 * 36 = 180) and one far outside the data. The read succeeds each time and drops the link.
    for (uint32_t offset : {0xFFFFFFDCu /* -36 */, 73u, 180u, 0x7FFFFFE0u}) {
        fixtures::PutWord(bytes, last, offset);
        AnimationRecord back;
        ASSERT_TRUE(Read(bytes, back));
        EXPECT_EQ(back.keyframes[4].previous, -1) << offset;
    }
    // A valid offset in the same place: 36 / 36 gives index 1.
    fixtures::PutWord(bytes, last, 36);
    AnimationRecord back;
    ASSERT_TRUE(Read(bytes, back));
    EXPECT_EQ(back.keyframes[4].previous, 1);
}

TEST(AnimationFile, BadHeadersFail) {
    struct Case {
        size_t at;
        uint32_t value;
        const char* error;
    } cases[] = {
        {12, 0x101, "version"},        // version word
        {16, 7, "scheme 7"},           // unknown scheme
        {20, 0x10000000, "do not fit"},  // keyframe count beyond the data
        {20, 0x80000000, "keyframes"},  // negative count
        {8, 0x0401FFFF + 0x10000, "outside"},  // chunk version 0x31002
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = Bytes(Walk());
        fixtures::PutWord(bytes, c.at, c.value);
        AnimationRecord back;
        EXPECT_FALSE(Read(bytes, back)) << c.error;
        EXPECT_NE(PendingModelErrorText().find(c.error), std::string::npos) << PendingModelErrorText();
    }
    std::vector<uint8_t> bytes = Bytes(Walk());
    // The cut goes into the last keyframe while the header still states the full size.
    bytes.resize(bytes.size() - 10);
    AnimationRecord back;
    EXPECT_FALSE(Read(bytes, back));
    EXPECT_EQ(LoadAnimationFile("/nonexistent/walk.anm"), nullptr);
}
