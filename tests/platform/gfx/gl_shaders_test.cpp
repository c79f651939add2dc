// Which states share a specialised program: those whose pixels cannot differ.
#include <gtest/gtest.h>

#include "gfx/gl_shaders.h"

namespace {

using namespace gfx;

// Checks which state settings lead to the same program key. Each Stage0 holds one set of
// first-stage and alpha-test settings; KeyOf writes it over a default device state, pairs that
// with a fixed vertex layout and returns the key. The test then compares keys: equal where the
// order of arguments or an unused setting cannot alter a pixel, different where it can.
struct Stage0 {
    uint32_t colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
    uint32_t alphaTest, alphaFunc;
};

uint64_t KeyOf(const Stage0& s) {
    DeviceState state = DeviceState::Defaults(64, 64);
    auto& st = state.stage[0];
    st[size_t(StageState::ColorOp)] = s.colorOp;
    st[size_t(StageState::ColorArg1)] = s.colorArg1;
    st[size_t(StageState::ColorArg2)] = s.colorArg2;
    st[size_t(StageState::AlphaOp)] = s.alphaOp;
    st[size_t(StageState::AlphaArg1)] = s.alphaArg1;
    st[size_t(StageState::AlphaArg2)] = s.alphaArg2;
    state.render[size_t(RenderState::AlphaTestEnable)] = s.alphaTest;
    state.render[size_t(RenderState::AlphaFunc)] = s.alphaFunc;
    VertexLayout layout;
    // The layout is filled by hand with a colour at byte 12 and one texture pair at 16. It is the
    // same for each key, so a difference can only come from the settings.
    layout.stride = 24;
    layout.diffuse = 12;
    layout.texCount = 1;
    layout.tex = 16;
    return ProgramKey(state, layout);
}

TEST(ProgramKeyTest, StatesThatDrawAlikeShareAProgramAndNoOthers) {
    const Stage0 base{OpModulate, ArgDiffuse, ArgTexture, OpModulate, ArgDiffuse, ArgTexture, 0, CmpGreater};
    struct Case {
        const char* what;
        Stage0 other;
        bool same;
    };
    // A product is the same in either order. The compare function has no effect while the alpha
    // test is off, so it must not split programs then.
    const Case cases[] = {
        {"modulate's colour arguments swapped",
         {OpModulate, ArgTexture, ArgDiffuse, OpModulate, ArgDiffuse, ArgTexture, 0, CmpGreater}, true},
        {"modulate's alpha arguments swapped",
         {OpModulate, ArgDiffuse, ArgTexture, OpModulate, ArgTexture, ArgDiffuse, 0, CmpGreater}, true},
        {"another compare with the alpha test off",
         {OpModulate, ArgDiffuse, ArgTexture, OpModulate, ArgDiffuse, ArgTexture, 0, CmpEqual}, true},
        {"the alpha test on",
         {OpModulate, ArgDiffuse, ArgTexture, OpModulate, ArgDiffuse, ArgTexture, 1, CmpGreater}, false},
        {"another argument",
         {OpModulate, ArgCurrent, ArgTexture, OpModulate, ArgDiffuse, ArgTexture, 0, CmpGreater}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyOf(c.other) == KeyOf(base), c.same) << c.what;

    // Add signed and the two selections: only the sum is the same both ways.
    const Stage0 sum{OpAddSigned, ArgDiffuse, ArgTexture, OpDisable, 0, 0, 0, 0};
    const Stage0 sumSwapped{OpAddSigned, ArgTexture, ArgDiffuse, OpDisable, 0, 0, 0, 0};
    EXPECT_EQ(KeyOf(sum), KeyOf(sumSwapped));
    // A selection reads just one of its arguments, so swapping them changes the source from
    // diffuse to texture or back.
    for (uint32_t op : {uint32_t(OpSelectArg1), uint32_t(OpSelectArg2)}) {
        const Stage0 a{op, ArgDiffuse, ArgTexture, OpDisable, 0, 0, 0, 0};
        const Stage0 b{op, ArgTexture, ArgDiffuse, OpDisable, 0, 0, 0, 0};
        EXPECT_NE(KeyOf(a), KeyOf(b)) << op;
    }
    // With the test on, each compare has its own program.
    const Stage0 greater{OpModulate, ArgDiffuse, ArgTexture, OpModulate, ArgDiffuse, ArgTexture, 1, CmpGreater};
    const Stage0 equal{OpModulate, ArgDiffuse, ArgTexture, OpModulate, ArgDiffuse, ArgTexture, 1, CmpEqual};
    EXPECT_NE(KeyOf(greater), KeyOf(equal));
}

}  // namespace
