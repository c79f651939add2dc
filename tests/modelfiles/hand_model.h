#pragma once
// A small model file written out byte by byte, every size worked out by
// hand, so that a layout our writer and reader both got wrong cannot pass.
//
//   unknown chunk 0x12345 of 8 bytes (skipped by the search for the clump)
//   clump 0x10 (956)
//     struct (4): 1 atomic
//     frame list 0x0e (152)
//       struct (116): 2 frames
//         0: identity at the origin, no parent
//         1: a quarter turn about z (right 0,1,0; up -1,0,0) at 1,2,3,
//            parent 0
//       2 empty extensions
//     geometry list 0x1a (700)
//       struct (4): 1 geometry
//       geometry 0x0f (672)
//         struct (28): flags 0x000200BA (positions, prelit, normals, light,
//           two sets, set count 2 in bits 16-23), 2 triangles, 4 vertices,
//           1 morph target, surface 0.5, 0.25, 0.75
//         prelit colours, two coordinate sets, triangles (0,1,2) and
//         (2,1,3) of material 0
//         morph target: sphere 0.5,0.5,0 r 0.75, positions, normals
//         material list 0x08 (160): one new material 0x07 (128)
//           colour 200,150,100,255, textured, surface 0.4, 0.3, 0.2
//           texture 0x06 (64): word 0x00010206, "crate", no mask
//         extension (232): skin 0x116 (220) of 2 bones
//     atomic 0x14 (40): frame 1, geometry 0, flags 0x105, no render rights
//     empty clump extension
#include <cstdint>
#include <cstring>
#include <vector>

namespace hand_model {

class Bytes {
public:
    Bytes& U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Bytes& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    Bytes& Real(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return U32(v);
    }
    Bytes& Reals(std::initializer_list<float> list) {
        for (float f : list) Real(f);
        return *this;
    }
    Bytes& Byte(std::initializer_list<uint8_t> list) {
        bytes.insert(bytes.end(), list);
        return *this;
    }
    // Type, payload size and the stamp of version 0x31001, build 0xFFFF.
    Bytes& Header(uint32_t type, uint32_t size) { return U32(type).U32(size).U32(0x0401FFFF); }
    std::vector<uint8_t> bytes;
};

inline std::vector<uint8_t> Model() {
    Bytes b;
    b.Header(0x12345, 8).U32(0xDEADBEEF).U32(0);
    b.Header(0x10, 956);
    b.Header(0x01, 4).I32(1);

    b.Header(0x0e, 152);
    b.Header(0x01, 116).I32(2);
    b.Reals({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}).I32(-1).U32(0);
    b.Reals({0, 1, 0, -1, 0, 0, 0, 0, 1, 1, 2, 3}).I32(0).U32(3);
    b.Header(0x03, 0);
    b.Header(0x03, 0);

    b.Header(0x1a, 700);
    b.Header(0x01, 4).I32(1);
    b.Header(0x0f, 672);
    b.Header(0x01, 28).U32(0x000200BA).I32(2).I32(4).I32(1).Reals({0.5f, 0.25f, 0.75f});
    b.Byte({255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 64, 10, 20, 30, 40});
    b.Reals({0, 0, 1, 0, 0, 1, 1, 1});
    b.Reals({0.5f, 0.5f, 0.25f, 0.75f, 0.125f, 0.375f, 1, 0.5f});
    b.U32(0x00000001).U32(0x00020000);  // 0, 1, 2, material 0
    b.U32(0x00020001).U32(0x00030000);  // 2, 1, 3, material 0
    b.Reals({0.5f, 0.5f, 0, 0.75f}).I32(1).I32(1);
    b.Reals({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0});
    b.Reals({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0});
    b.Header(0x08, 160);
    b.Header(0x01, 8).I32(1).I32(-1);
    b.Header(0x07, 128);
    b.Header(0x01, 28).U32(0).Byte({200, 150, 100, 255}).U32(0).I32(1).Reals({0.4f, 0.3f, 0.2f});
    b.Header(0x06, 64);
    b.Header(0x01, 4).U32(0x00010206);
    b.Header(0x02, 8).Byte({'c', 'r', 'a', 't', 'e', 0, 0, 0});
    b.Header(0x02, 4).Byte({0, 0, 0, 0});
    b.Header(0x03, 0);
    b.Header(0x03, 0);
    b.Header(0x03, 232);
    b.Header(0x116, 220).I32(2);
    b.Byte({0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
    b.Reals({1, 0, 0, 0, 0.5f, 0.5f, 0, 0, 1, 0, 0, 0, 0.75f, 0.25f, 0, 0});
    b.I32(7).Reals({1, 0, 0}).U32(0).Reals({0, 1, 0}).U32(0).Reals({0, 0, 1}).U32(0).Reals({0, 0, 0}).U32(0);
    b.I32(9).Reals({1, 0, 0}).U32(0).Reals({0, 1, 0}).U32(0).Reals({0, 0, 1}).U32(0).Reals({0, -1, 0}).U32(0x3F800000);

    b.Header(0x14, 40);
    b.Header(0x01, 16).I32(1).I32(0).U32(0x105).U32(0);
    b.Header(0x03, 0);

    b.Header(0x03, 0);
    return b.bytes;
}

// 12 + 8 bytes of the unknown chunk, then the clump chunk with its header.
constexpr size_t kSize = 20 + 12 + 956;
// The size word of the geometry's struct header (28 as written).
constexpr size_t kGeometryStructSizeAt = 256;

}  // namespace hand_model
