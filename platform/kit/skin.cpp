/*
 * Blends the vertices of morph target 0 through their bones' placement matrices into plain
 * position and normal arrays. SkinAtomic only checks the atomic's pointers and passes them on to
 * SkinVertices. When either returns false, the output vectors are untouched.
 */
#include "kit/skin.h"

#include "kit/anim.h"
#include "kit/clump.h"
#include "kit/geometry.h"

namespace kit {

bool SkinVertices(const Geometry& g, const AnimHierarchy& h, std::vector<V3d>& positions, std::vector<V3d>* normals) {
    const SkinData* skin = g.skin.get();
    const std::vector<Matrix>& posed = h.Matrices();
    if (!skin || posed.empty() || g.morph_targets.empty()) return false;
    const MorphTarget& mt = g.morph_targets[0];
    size_t n = mt.positions.size();
    if (skin->weights.size() < n || skin->bone_indices.size() < n) return false;
    // The skin, the hierarchy and the inverse matrices may disagree on the bone count; the
    // smallest one bounds the placement array.
    int bones = std::min(skin->num_bones, h.NumNodes());
    bones = std::min(bones, static_cast<int>(skin->inverse_bone_matrices.size()));
    std::vector<Matrix> placement(bones);
    for (int b = 0; b < bones; ++b) placement[b] = Multiply(skin->inverse_bone_matrices[b], posed[b]);

    // When the geometry lacks matching normals, the caller's vector is left as it was and the
    // result is still true.
    bool want_normals = normals && mt.normals.size() == n;
    positions.assign(n, V3d(0));
    if (want_normals) normals->assign(n, V3d(0));
    for (size_t v = 0; v < n; ++v) {
        V3d p(0), nn(0);
        float total = 0;
        for (int j = 0; j < 4; ++j) {
            float w = skin->weights[v][j];
            int b = skin->bone_indices[v][j];
            if (w == 0 || b >= bones) continue;
            p += w * TransformPoint(placement[b], mt.positions[v]);
            if (want_normals) nn += w * TransformVector(placement[b], mt.normals[v]);
            total += w;
        }
        positions[v] = total != 0 ? p : mt.positions[v];
        if (want_normals) {
            // Blending shortens normals: two at right angles, weighted 0.5 each, give a length of
            // about 0.71.
            float len = glm::length(nn);
            (*normals)[v] = total != 0 && len > 0 ? nn / len : mt.normals[v];
        }
    }
    return true;
}

bool SkinAtomic(const Atomic& atomic, std::vector<V3d>& positions, std::vector<V3d>* normals) {
    if (!atomic.geometry || !atomic.hierarchy) return false;
    return SkinVertices(*atomic.geometry, *atomic.hierarchy, positions, normals);
}

}  // namespace kit
