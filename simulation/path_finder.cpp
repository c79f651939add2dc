// The path finder.
#include "simulation/path_finder.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>

#include "battlefield/terrain_map.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/movement_grid.h"
#include "simulation/soldier.h"
#include "simulation/vehicle.h"

PathDebugLines* ThePathDebugLines = nullptr;

namespace {

// Slots of the lines the previous search drew.
std::vector<int> g_debug_lines;

bool debug_display(const soldier* unit) {
    return ShowPath && ThePathDebugLines && unit && ThePathDebugLines->Shows(*unit);
}

void clear_debug_lines() {
    for (int slot : g_debug_lines) ThePathDebugLines->RemoveLine(slot);
    g_debug_lines.clear();
}

// A cell's centre a little above its ground.
Vec3 cell_point(int32_t x, int32_t z) {
    Vec3 p{x * 2.5f + 1.25f, 0.5f, z * 2.5f + 1.25f};
    if (const terrain_map* map = TheTerrainMap; map && map->cells && x >= 0 && z >= 0 && x < map->width && z < map->depth) {
        p.x += map->origin_x;
        p.z += map->origin_z;
        p.y += float(map->cell(x, z) >> kCellHeightShift) / 8.0f;
    }
    return p;
}

void draw_debug_line(const path_node& from, const path_node& to) {
    const int slot = ThePathDebugLines->AddLine(cell_point(from.x, from.z), cell_point(to.x, to.z));
    if (slot >= 0) g_debug_lines.push_back(slot);
}

int32_t manhattan(int32_t x, int32_t z, int32_t gx, int32_t gz) { return std::abs(x - gx) + std::abs(z - gz); }

constexpr int32_t kNodesPerBlock = path_request::kNodesPerBlock;

// Node blocks of finished searches, kept for the next ones: a search makes
// about a thousand nodes, and allocating them afresh each time cost more
// than the search itself. As many are kept as a search at the node limit
// uses.
constexpr size_t kSpareBlocks = path_finder::kNodeLimit / kNodesPerBlock + 1;
std::vector<std::unique_ptr<path_node[]>> g_spare_blocks;

// The nodes by cell of one search, a table over the whole grid. It holds
// the nodes of one request at a time, and they leave it with the request's
// nodes or when another request takes it.
struct cell_index {
    std::vector<path_node*> entries;
    const path_request* owner = nullptr;  // whose nodes are entered
    int32_t width = 0, height = 0;

    size_t at(int32_t x, int32_t z) const { return size_t(x * height + z); }
    void enter(path_node* n) { entries[size_t(n->cell = int32_t(at(n->x, n->z)))] = n; }
    void size_for(const movement_grid& grid) {
        if (width == grid.width && height == grid.height) return;
        width = grid.width;
        height = grid.height;
        entries.assign(size_t(width) * size_t(height), nullptr);
        owner = nullptr;
    }
    // Cells off a grid that has since shrunk are never asked for.
    static bool inside(const path_node* n, int32_t w, int32_t h) { return n->x < w && n->z < h; }
    bool left_out = false;  // nodes of the owner off the table
    void release(const path_request& r) {
        if (owner != &r) return;
        for (const path_node* n = r.nodes; n; n = n->next_allocated)
            if (!left_out || inside(n, width, height)) entries[size_t(n->cell)] = nullptr;
        owner = nullptr;
    }
    // For the request's search, with the nodes it has made so far.
    void take(const path_request& r, const movement_grid& grid) {
        if (owner == &r && width == grid.width && height == grid.height) return;
        if (owner) release(*owner);
        size_for(grid);
        owner = &r;
        left_out = false;
        for (path_node* n = r.nodes; n; n = n->next_allocated) {
            if (inside(n, width, height))
                enter(n);
            else
                left_out = true;
        }
    }
};
cell_index g_by_cell;
uint32_t g_calls = 0;

// The neighbours in the order (x-1, z-1), (x, z-1), (x+1, z-1), (x+1, z),
// (x+1, z+1), (x, z+1), (x-1, z+1), (x-1, z).
constexpr int32_t kSteps[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};

// A closed node reached by a shorter way passes the saving on to every
// successor whose g exceeds its parent's g + 1.
void pass_on_improvement(path_node* improved) {
    static std::vector<path_node*> pending(64);  // kept: this runs thousands of times a battle
    size_t top = 0;
    pending[top++] = improved;
    while (top) {
        path_node* p = pending[--top];
        // Room for every successor before they are looked at.
        if (pending.size() < top + 8) pending.resize(pending.size() * 2);
        const int32_t g = p->g + 1;
        for (int32_t k = 0; k < p->successor_count; ++k) {
            path_node* s = p->successors[k];
            if (s->g <= g) continue;
            s->f -= s->g - g;
            s->g = g;
            s->parent = p;
            pending[top++] = s;
        }
    }
}

struct search_context {
    path_request& request;
    movement_grid& grid;
    step_costs costs;
    int32_t goal_x, goal_z;
    bool squared;          // prone, or the group under fire
    int32_t halves;        // heuristic factor in halves, weight 1
    bool debug;
    uint32_t call;
    int32_t created = 0;

    int32_t heuristic(int32_t x, int32_t z) const {
        const int32_t dx = x - goal_x, dz = z - goal_z;
        if (squared) return dx * dx + dz * dz;
        return manhattan(x, z, goal_x, goal_z) * halves / 2;
    }

    // Out of line: once in 64 nodes.
    [[gnu::noinline]] void next_block() {
        if (g_spare_blocks.empty()) {
            request.node_blocks.emplace_back(new path_node[kNodesPerBlock]);
        } else {
            request.node_blocks.push_back(std::move(g_spare_blocks.back()));
            g_spare_blocks.pop_back();
        }
        request.block_used = 0;
    }

    path_node* new_node(int32_t x, int32_t z) {
        if (request.block_used == kNodesPerBlock) next_block();
        path_node* n = &request.node_blocks.back()[size_t(request.block_used++)];
        // Field by field: the successors past the count are never read, and
        // clearing them cost more than the rest of the node.
        n->f = n->h = n->g = 0;
        n->x = x;
        n->z = z;
        n->parent = n->next = nullptr;
        n->successor_count = 0;
        n->closed = false;
        n->next_allocated = request.nodes;
        request.nodes = n;
        g_by_cell.enter(n);
        ++created;
        return n;
    }

    // The neighbour (x, z) of node, its node (null none) in slot: the
    // successor it gives, null none. In a fresh call every node was made by
    // it.
    template <bool fresh>
    [[gnu::always_inline]] path_node* visit(path_node* node, int32_t g, int32_t x, int32_t z, path_node*& slot) {
        if (path_node* known = slot) {
            // Its cell was open when this call made it; one made by an
            // earlier call is asked again, as the cells may have changed.
            if (!fresh && known->made_in != call && costs.at(x, z) == -1) return nullptr;
            if (g < known->g) {
                known->f += g - known->g;
                known->g = g;
                known->parent = node;
                if (known->closed) pass_on_improvement(known);
            }
            return known;
        }
        const int32_t cost = costs.at(x, z);
        if (cost == -1) return nullptr;
        path_node* n = new_node(x, z);
        // A call's number is above every earlier one: only a later call of
        // the same search needs to know which call made a node.
        if (!fresh) n->made_in = call;
        n->g = g;
        n->h = heuristic(x, z);
        n->f = cost + g + n->h;
        n->parent = node;
        request.open.insert(n);
        if (debug) draw_debug_line(*node, *n);
        return n;
    }

    template <bool fresh>
    void expand(path_node* node) {
        const int32_t g = node->g + 1;
        const int32_t x = node->x, z = node->z;
        // Each visit writes the next slot and moves on only with a successor:
        // eight at most, one a neighbour.
        path_node** out = node->successors;
        const auto link = [&out](path_node* s) {
            *out = s;
            out += s != nullptr;
        };
        if (x > 0 && z > 0 && x < grid.width - 1 && z < grid.height - 1) {
            // Away from the edge every neighbour is inside: written out.
            path_node** here = &g_by_cell.entries[size_t(node->cell)];
            const ptrdiff_t col = g_by_cell.height;
            link(visit<fresh>(node, g, x - 1, z - 1, here[-col - 1]));
            link(visit<fresh>(node, g, x, z - 1, here[-1]));
            link(visit<fresh>(node, g, x + 1, z - 1, here[col - 1]));
            link(visit<fresh>(node, g, x + 1, z, here[col]));
            link(visit<fresh>(node, g, x + 1, z + 1, here[col + 1]));
            link(visit<fresh>(node, g, x, z + 1, here[1]));
            link(visit<fresh>(node, g, x - 1, z + 1, here[-col + 1]));
            link(visit<fresh>(node, g, x - 1, z, here[-col]));
        } else {
            for (const auto& step : kSteps) {
                const int32_t nx = x + step[0], nz = z + step[1];
                if (nx < 0 || nz < 0 || nx >= grid.width || nz >= grid.height) continue;
                link(visit<fresh>(node, g, nx, nz, g_by_cell.entries[g_by_cell.at(nx, nz)]));
            }
        }
        node->successor_count = int32_t(out - node->successors);
    }
};

// The closed node nearest to the goal; the later in list order on equal
// distance.
path_node* nearest_closed(const path_request& r, int32_t gx, int32_t gz) {
    path_node* best = nullptr;
    int32_t best_distance = 0;
    for (path_node* n = r.closed; n; n = n->next) {
        const int32_t d = manhattan(n->x, n->z, gx, gz);
        if (!best || d <= best_distance) {
            best = n;
            best_distance = d;
        }
    }
    return best;
}

void free_nodes(path_request& r) {
    g_by_cell.release(r);
    r.nodes = r.start = r.closed = nullptr;
    r.open.drop_all();
    for (auto& block : r.node_blocks)
        if (g_spare_blocks.size() < kSpareBlocks) g_spare_blocks.push_back(std::move(block));
    r.node_blocks.clear();
    r.node_blocks.shrink_to_fit();
    r.block_used = kNodesPerBlock;
}

void write_path(path_request& r, const path_node* end) {
    r.points.clear();
    // Parents always have a smaller g, so the chain ends; the bound guards
    // against a damaged one all the same.
    for (const path_node* n = end; n && int32_t(r.points.size()) <= r.nodes_created; n = n->parent) r.points.push_back({n->x, n->z});
    r.path_length = int16_t(r.points.size() - 1);
    free_nodes(r);
}

}  // namespace

std::unique_ptr<open_list::runs>& open_list::spare() {
    static std::unique_ptr<runs> room;
    return room;
}

void open_list::make_room() {
    if (!spare()) spare().reset(new runs);
}

open_list::~open_list() { drop_all(); }

inline int32_t open_list::slot_of(int32_t f) const {
    const int64_t s = int64_t(f) - base_ + 1;
    return s < 0 ? 0 : s >= kSlots - 1 ? kSlots - 1 : int32_t(s);
}

inline int32_t open_list::next_run(int32_t slot) const {
    const runs& r = *runs_;
    int32_t w = slot >> 6;
    if (const uint64_t bits = r.used[w] & (~uint64_t(0) << (slot & 63)))
        return (w << 6) + __builtin_ctzll(bits);
    ++w;
    if (w == kWords) return -1;
    int32_t k = w >> 6;
    uint64_t words = r.words_used[k] & (~uint64_t(0) << (w & 63));
    while (!words) {
        if (++k == kWords / 64) return -1;
        words = r.words_used[k];
    }
    w = (k << 6) + __builtin_ctzll(words);
    return (w << 6) + __builtin_ctzll(r.used[w]);
}

inline void open_list::open_run(int32_t slot, path_node* node) {
    runs& r = *runs_;
    const int32_t w = slot >> 6;
    if (!r.used[w]) r.words_used[w >> 6] |= uint64_t(1) << (w & 63);
    r.used[w] |= uint64_t(1) << (slot & 63);
    r.first[slot] = r.last[slot] = node;
    node->slot = slot;
}

inline void open_list::close_run(int32_t slot) {
    runs& r = *runs_;
    const int32_t w = slot >> 6;
    r.used[w] &= ~(uint64_t(1) << (slot & 63));
    if (!r.used[w]) r.words_used[w >> 6] &= ~(uint64_t(1) << (w & 63));
}

inline void open_list::link_before(path_node* node, path_node* at) {
    node->next = at;
    node->prev = at ? at->prev : tail_;
    (node->prev ? node->prev->next : head_) = node;
    (at ? at->prev : tail_) = node;
}

void open_list::insert_by_f(path_node* node) { insert(node); }

path_node* open_list::pop() { return take_first(); }

inline void open_list::insert(path_node* node) {
    const int32_t f = node->f;
    if (!runs_) {
        runs_ = std::move(spare());
        if (!runs_) runs_.reset(new runs);  // the runs' ends need no clearing
    }
    // An empty list places its values afresh about the first one.
    if (!head_) base_ = f > INT32_MIN + kBelow ? f - kBelow : INT32_MIN;
    runs& r = *runs_;
    const int32_t own = slot_of(f);
    // Above the last run, the last run being the highest: at the end.
    if (!tail_ || own > tail_->slot) {
        open_run(own, node);
        link_before(node, nullptr);
        return;
    }
    // The runs below own hold only lower f. In the runs from own on, the
    // first node of f or more; runs passed whole have fallen below f.
    int32_t passed = -1;
    for (int32_t run = next_run(own); run >= 0; run = run + 1 < kSlots ? next_run(run + 1) : -1) {
        for (path_node* m = r.first[run];; m = m->next) {
            if (m->f >= f) {
                if (m != r.first[run]) {
                    node->slot = run;
                } else if (passed >= 0) {
                    node->slot = passed;
                    r.last[passed] = node;
                } else if (run == own) {
                    node->slot = own;
                    r.first[own] = node;
                } else {
                    open_run(own, node);
                }
                link_before(node, m);
                return;
            }
            if (m == r.last[run]) break;
        }
        passed = run;
    }
    // Every node from own on has fallen below f: at the end of the last run.
    node->slot = passed;
    r.last[passed] = node;
    link_before(node, nullptr);
}

inline path_node* open_list::take_first() {
    path_node* node = head_;
    runs& r = *runs_;
    if (r.last[node->slot] == node)
        close_run(node->slot);
    else
        r.first[node->slot] = node->next;
    head_ = node->next;
    (head_ ? head_->prev : tail_) = nullptr;
    return node;
}

void open_list::drop_all() {
    head_ = tail_ = nullptr;
    if (!runs_) return;
    // The nodes may be gone: the runs are cleared by their bits alone.
    runs& r = *runs_;
    for (int32_t k = 0; k < kWords / 64; ++k) {
        for (uint64_t words = r.words_used[k]; words; words &= words - 1) r.used[(k << 6) + __builtin_ctzll(words)] = 0;
        r.words_used[k] = 0;
    }
    // The room is kept for the next list.
    if (!spare()) spare() = std::move(runs_);
    runs_.reset();
}

std::vector<const path_node*> open_list::nodes() const {
    std::vector<const path_node*> list;
    for (const path_node* n = head_; n; n = n->next) list.push_back(n);
    return list;
}

path_request::~path_request() { path_finder::free_request(*this); }

void path_finder::make_room(const movement_grid& grid) {
    g_by_cell.size_for(grid);
    while (g_spare_blocks.size() < kSpareBlocks) g_spare_blocks.emplace_back(new path_node[kNodesPerBlock]);
    open_list::make_room();
}

void path_finder::free_request(path_request& r) {
    free_nodes(r);
    r.points.clear();
    r.points.shrink_to_fit();
    r.nodes_created = 0;
    r.path_length = 0;
    r.unit = nullptr;
}

bool path_finder::search(path_request& r, movement_grid& grid, int32_t sx, int32_t sz, int32_t gx, int32_t gz,
                         int32_t budget, int32_t flags) {
    soldier* unit = r.unit;
    const bool debug = debug_display(unit);
    if (debug && !r.start) clear_debug_lines();
    const bool start_inside = sx >= 0 && sz >= 0 && sx < grid.width && sz < grid.height;
    if ((sx == gx && sz == gz) || !unit || !start_inside) {
        free_request(r);
        return true;
    }
    grid.requester = unit;
    const full_group* group = group_at(unit->group);
    const int32_t stance = unit->anim.stance;
    search_context s{r, grid, step_costs(grid, *unit), gx, gz, (group && group->under_fire != 0) || stance == 0,
                     stance == 1 ? 17 : stance == 2 ? 5 : 10, debug, ++g_calls};

    const bool fresh = !r.start;  // every node this call meets, it makes
    if (fresh) free_nodes(r);
    g_by_cell.take(r, grid);
    if (!r.start) {
        path_node* start = s.new_node(sx, sz);
        start->h = manhattan(sx, sz, gx, gz);
        start->f = start->h;
        r.open.insert_by_f(start);
        r.start = start;
    }

    path_node* end = nullptr;
    const bool over_limit = r.nodes_created > kNodeLimit && !(flags & kPastNodeLimit);  // in the earlier calls
    for (int32_t k = 0; k < budget && !end; ++k) {
        if (r.open.empty() || over_limit) {
            end = nearest_closed(r, gx, gz);
            if (!end) {
                free_request(r);
                return true;
            }
            break;
        }
        path_node* node = r.open.take_first();
        node->closed = true;
        node->next = r.closed;
        r.closed = node;
        if (node->x == gx && node->z == gz)
            end = node;
        else if (fresh)
            s.expand<true>(node);
        else
            s.expand<false>(node);
    }
    r.nodes_created += s.created;
    if (!end) return false;
    write_path(r, end);
    return true;
}

void soldier::release_path() {
    path_spline.reset();
    path_cells.clear();
    path_cell_count = 0;
    path_cell_index = 0;
    if (path) {
        delete path;  // frees its nodes and points
        path = nullptr;
    }
    TheMovementGrid.release_reserved_cells(reserved_cell, *this);
    if (vehicle* v = vehicle_kind == 2 ? vehicle_at(own_vehicle) : nullptr) {
        delete v->path;
        v->path = nullptr;
    }
}
