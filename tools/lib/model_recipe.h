#pragma once
// Models and animations made from a small text recipe: boxes on a tree of
// named frames, a skeleton of animation nodes with a skin, user data, level
// of detail, and keyframes. Used for test fixtures and the demo content.
//
// Model recipe, one statement a line ("#" starts a comment):
//   frame NAME [parent=FRAME] [pos=X,Y,Z] [node=ID]
//   box NAME frame=FRAME [size=X,Y,Z] [at=X,Y,Z] [color=R,G,B,A]
//       [texture=NAME] [mask=NAME] [skin=BONE[,BONE2]] [collision]
//       [lod=RANGE] [hidden] [dome [repeat=U,V] [turn=DEG]]
//       [cylinder=x|y|z] [sides=N] [faceted] [roof=x|z]
//   ribbon NAME frame=FRAME width=W points=X,Z;X,Z;... [y=Y] [repeat=L]
//       [color=R,G,B,A] [texture=NAME]
//   ground NAME frame=FRAME size=S [inner=I] [cells=N] [repeat=L]
//       [profile=OUT:Y;OUT:Y;...] [tile=U0,V0,U1,V1] [hole=D]
//       [color=R,G,B,A] [texture=NAME] [laid]
//   band NAME frame=FRAME radius=R low=Y high=Y [sides=N] [around=U]
//       [v=TOP,FOOT] [wobble=W] [color=R,G,B,A] [texture=NAME] [laid]
//   hierarchy FRAME [flags=F]             (the skeleton: FRAME and the node
//                                          frames below it, depth first;
//                                          F the hierarchy's flags)
//   userdata FRAME_OR_BOX TAG ints=1,2 | reals=0.5 | strings=a,b | words=a,b
//                                         (words: one text "a b")
//   frameanimation FRAME NAME keys=X,Y,Z;X,Y,Z
// A box marked dome is an open globe inside the box (from the top down to
// 60 degrees below its middle), each face drawn both ways round, its
// texture repeated U times around and V times down (8 and 6 unless
// given), its normals up; turn= turns it DEG degrees about the z axis, its
// top toward -x.
// A box marked cylinder is a closed cylinder along that axis filling the
// box (12 sides, an ellipse when the other two sizes differ).
// A box named in skin= is skinned to that bone frame; with two bones the
// lower half of the box follows the first and the upper half the second.
// A ground is a square of side S on the origin, N cells a side, its
// heights by the profile: OUT is how far a point lies out of the centred
// square of side I (negative inside it), Y linear between the points; its
// texture repeats every L units. With tile= each of its N x N even cells
// has corners of its own and shows that part of the texture once, so a
// texture shared with other shapes tiles it without wrapping (the
// profile's bends then lie on the even lines or nowhere). hole= leaves out
// the cells that lie wholly inside the centred square of side D, where the
// land or a nearer ground covers them. A band is a ring of upright panels round
// the y axis from height low to high, its radius wavering by the fraction
// W; the texture runs U times round it, from row TOP (v) at its top to
// FOOT at its foot. Both are lit as flat ground. laid turns the shape a
// quarter about x, y up becoming -z, for a model that the game stands up
// by a quarter turn (the world skirt).
// The box's atomic carries NAME as its atomic name.
//
// Animation recipe:
//   animation [duration=D] [flags=F]
//   key NODE time=T [rot=X,Y,Z,W] [pos=X,Y,Z]
// NODE is the node index; keys of a node come in time order, and the first
// key of every node must come before any second key.
#include <string>
#include <utility>
#include <vector>

#include "modelfiles/model_records.h"

namespace modelfiles {

// A box of 8 vertices and 12 triangles with normals, one texture-coordinate
// set and one material.
GeometryRecord MakeBoxGeometry(const float size[3], const float centre[3], const MaterialRecord& material);
// The open globe of a dome box of that size and centre.
struct DomeShape {
    float around = 8, down = 6;  // texture repeats
    float turn = 0;              // degrees about z, the top toward -x
};
GeometryRecord MakeDomeGeometry(const float size[3], const float centre[3], const MaterialRecord& material,
                                const DomeShape& shape = {});
// The closed cylinder along an axis (0 x, 1 y, 2 z) that fills the box.
GeometryRecord MakeCylinderGeometry(const float size[3], const float centre[3], int axis,
                                    const MaterialRecord& material, int sides = 12);
// The shapes of model_shapes.cpp: a box of six separate faces, a gabled
// roof along an axis (0 x, 2 z), a flat ribbon along a line.
GeometryRecord MakeFacetedBoxGeometry(const float size[3], const float centre[3], const MaterialRecord& material);
GeometryRecord MakeRoofGeometry(const float size[3], const float centre[3], int ridgeAxis,
                                const MaterialRecord& material);
GeometryRecord MakeRibbonGeometry(const std::vector<std::pair<float, float>>& line, float width, float y,
                                  float repeat, const MaterialRecord& material);
struct GroundShape {
    float size = 1, inner = 0, repeat = 16;
    int cells = 16;
    bool tiled = false;
    float tile[4] = {0, 0, 1, 1};  // u0, v0, u1, v1 of each cell
    float hole = 0;                // side of the square left out; 0 none
    std::vector<std::pair<float, float>> profile;  // (out, height), out ascending
};
GeometryRecord MakeGroundGeometry(const GroundShape& shape, const MaterialRecord& material);
struct BandShape {
    float radius = 1, low = 0, high = 1, around = 1, wobble = 0;
    float v[2] = {0, 1};
    int sides = 32;
};
GeometryRecord MakeBandGeometry(const BandShape& shape, const MaterialRecord& material);
// The quarter turn of laid: (x, y, z) to (x, z, -y).
void LayDown(GeometryRecord& g);

// False with a message naming the line on a bad recipe.
bool ParseModelRecipe(const std::string& text, ClumpRecord& clump, std::string& error);
bool ParseAnimationRecipe(const std::string& text, AnimationRecord& animation, std::string& error);

}  // namespace modelfiles
