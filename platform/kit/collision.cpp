#include "kit/collision.h"

#include <vector>

#include "kit/geometry.h"

namespace kit {

bool ForAllTrianglesInBox(const Geometry& g, const BBox& box, CollisionTriangleCallback callback, void* data) {
    const CollisionTree* tree = g.collision.get();
    if (!tree) {
        for (int i = 0; i < g.num_triangles; ++i)
            if (!callback(i, data)) return false;
        return true;
    }
    if (!tree->IsValid(g.num_triangles)) return false;
    struct Node {
        uint8_t type;
        uint16_t index;
    };
    std::vector<Node> stack;
    stack.push_back(tree->splits.empty() ? Node{CollisionTree::kLeaf, 0} : Node{CollisionTree::kSplit, 0});
    // Each split is entered at most once per path and the tree is checked,
    // but a damaged file could still make it a graph: bound the work.
    size_t budget = (tree->splits.size() + tree->leaves.size()) * 4 + 4;
    while (!stack.empty()) {
        if (budget-- == 0) return false;
        Node n = stack.back();
        stack.pop_back();
        if (n.type == CollisionTree::kLeaf) {
            const CollisionTree::Leaf& leaf = tree->leaves[n.index];
            for (int i = 0; i < leaf.count; ++i)
                if (!callback(tree->map[leaf.first + i], data)) return false;
            continue;
        }
        const CollisionTree::Split& s = tree->splits[n.index];
        float lo = box.inf[s.axis], hi = box.sup[s.axis];
        // Right pushed first so the left side is reported first.
        if (hi >= s.right_min) stack.push_back(Node{s.right_type, s.right_index});
        if (lo < s.left_max) stack.push_back(Node{s.left_type, s.left_index});
    }
    return true;
}

}  // namespace kit
