// The path finder.
#include "simulation/path_finder.h"

#include <algorithm>
#include <climits>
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

constexpr int32_t kNodesPerBlock = 64;

// Node blocks of finished searches, kept for the next ones: a search makes
// about a thousand nodes, and allocating them afresh each time cost more
// than the search itself. As many are kept as a search at the node limit
// uses.
constexpr size_t kSpareBlocks = path_finder::kNodeLimit / kNodesPerBlock + 1;
std::vector<std::unique_ptr<path_node[]>> g_spare_blocks;

// The nodes by cell of one search, a table over the whole grid. An entry
// counts only while its stamp is the current one, so that taking the table
// for another search clears nothing.
struct cell_index {
    // A cell's stamp beside its node: one cache line read a visit.
    struct entry {
        uint32_t stamp = 0;
        path_node* node = nullptr;
    };
    std::vector<entry> entries;
    uint32_t stamp = 0;
    uint64_t owner = 0;  // the search whose nodes are entered
    int32_t width = 0, height = 0;

    path_node* find(int32_t x, int32_t z) const {
        const entry& e = entries[size_t(x * height + z)];
        return e.stamp == stamp ? e.node : nullptr;
    }
    void enter(path_node* n) { entries[size_t(n->x * height + n->z)] = {stamp, n}; }
    void size_for(const movement_grid& grid) {
        if (width == grid.width && height == grid.height) return;
        width = grid.width;
        height = grid.height;
        entries.assign(size_t(width) * size_t(height), entry{});
        stamp = 0;
    }
    // For the request's search, with the nodes it has made so far.
    void take(const path_request& r, const movement_grid& grid) {
        if (owner == r.search_id && width == grid.width && height == grid.height) return;
        size_for(grid);
        if (++stamp == 0) {
            std::fill(entries.begin(), entries.end(), entry{});
            stamp = 1;
        }
        owner = r.search_id;
        // Cells off a grid that has since shrunk are never asked for.
        for (path_node* n = r.nodes; n; n = n->next_allocated)
            if (n->x < width && n->z < height) enter(n);
    }
};
cell_index g_by_cell;
uint64_t g_searches_started = 0;

void link_successor(path_node* parent, path_node* child) {
    if (parent->successor_count < 8) parent->successors[parent->successor_count++] = child;
}

// A closed node reached by a shorter way passes the saving on to every
// successor whose g exceeds its parent's g + 1.
void pass_on_improvement(path_node* improved) {
    static std::vector<path_node*> pending;  // kept: this runs thousands of times a battle
    pending.assign(1, improved);
    while (!pending.empty()) {
        path_node* p = pending.back();
        pending.pop_back();
        for (int32_t k = 0; k < p->successor_count; ++k) {
            path_node* s = p->successors[k];
            if (s->g <= p->g + 1) continue;
            s->f -= s->g - (p->g + 1);
            s->g = p->g + 1;
            s->parent = p;
            pending.push_back(s);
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
        if (request.node_blocks.empty() || request.block_used == kNodesPerBlock) next_block();
        path_node* n = &request.node_blocks.back()[size_t(request.block_used++)];
        // Field by field: the successors past the count are never read, and
        // clearing them cost more than the rest of the node.
        n->f = n->h = n->g = 0;
        n->x = x;
        n->z = z;
        n->cell = x * grid.width + z;
        n->parent = n->next = nullptr;
        n->successor_count = 0;
        n->closed = false;
        n->next_allocated = request.nodes;
        request.nodes = n;
        g_by_cell.enter(n);
        ++created;
        return n;
    }

    void expand(path_node* node) {
        static constexpr int32_t kSteps[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
        const int32_t g = node->g + 1;
        // Away from the edge every neighbour is inside.
        const bool inner = node->x > 0 && node->z > 0 && node->x < grid.width - 1 && node->z < grid.height - 1;
        for (const auto& step : kSteps) {
            const int32_t x = node->x + step[0], z = node->z + step[1];
            if (!inner && (x < 0 || z < 0 || x >= grid.width || z >= grid.height)) continue;
            const int32_t cost = costs.at(x, z);
            if (cost == -1) continue;
            path_node* known = g_by_cell.find(x, z);
            const bool closed = known && known->closed;
            if (known) {
                link_successor(node, known);
                if (g < known->g) {
                    known->f += g - known->g;
                    known->g = g;
                    known->parent = node;
                    if (closed) pass_on_improvement(known);
                }
                continue;
            }
            path_node* n = new_node(x, z);
            n->g = g;
            n->h = heuristic(x, z);
            n->f = cost + g + n->h;
            n->parent = node;
            request.open.insert_by_f(n);
            link_successor(node, n);
            if (debug) draw_debug_line(*node, *n);
        }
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
    r.nodes = r.start = r.closed = nullptr;
    r.open.drop_all();
    for (auto& block : r.node_blocks)
        if (g_spare_blocks.size() < kSpareBlocks) g_spare_blocks.push_back(std::move(block));
    r.node_blocks.clear();
    r.node_blocks.shrink_to_fit();
    r.block_used = 0;
    r.search_id = 0;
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

std::vector<open_list::block>& open_list::spare() {
    static std::vector<block> room;
    return room;
}

void open_list::make_room() {
    constexpr size_t kRoom = path_finder::kNodeLimit / (kBlockSize / 2) + 1;
    std::vector<block>& room = spare();
    if (room.capacity() >= kRoom) return;
    room.reserve(kRoom);
    // Touched now too, so that a search meets no fresh page.
    room.resize(kRoom);
    room.clear();
}

int32_t open_list::new_block(int32_t after) {
    int32_t b = free_;
    if (b >= 0) {
        free_ = blocks_[size_t(b)].next;
    } else {
        if (blocks_.capacity() == 0) blocks_.swap(spare());
        b = int32_t(blocks_.size());
        blocks_.emplace_back();
    }
    block& k = blocks_[size_t(b)];
    k.begin = k.end = 0;
    k.max_f = INT32_MIN;
    if (after < 0) {
        k.next = -1;
        head_ = tail_ = b;
    } else {
        k.next = blocks_[size_t(after)].next;
        blocks_[size_t(after)].next = b;
        if (tail_ == after) tail_ = b;
    }
    return b;
}

// Block b is full: room is made by moving its items down or by splitting
// it, and b and at say where the node goes now. Out of line: 1 insertion
// in 15.
void open_list::make_room(int32_t& b, int32_t& at) {
    if (blocks_[size_t(b)].begin > 0) {
        block& k = blocks_[size_t(b)];
        std::copy(k.items + k.begin, k.items + k.end, k.items);
        at -= k.begin;
        k.end -= k.begin;
        k.begin = 0;
        return;
    }
    // Split in halves; both bounds made exact.
    const int32_t upper = new_block(b);
    block& k = blocks_[size_t(b)];
    block& u = blocks_[size_t(upper)];
    constexpr int32_t half = kBlockSize / 2;
    std::copy(k.items + half, k.items + kBlockSize, u.items);
    u.end = kBlockSize - half;
    k.end = half;
    for (block* p : {&k, &u}) {
        p->max_f = INT32_MIN;
        for (int32_t i = p->begin; i < p->end; ++i) p->max_f = std::max(p->max_f, p->items[i]->f);
    }
    if (at > half) {
        b = upper;
        at -= half;
    }
}

// Into block b before items[at].
void open_list::put(int32_t b, int32_t at, path_node* node) {
    if (blocks_[size_t(b)].end == kBlockSize) make_room(b, at);
    block& k = blocks_[size_t(b)];
    std::copy_backward(k.items + at, k.items + k.end, k.items + k.end + 1);
    k.items[at] = node;
    ++k.end;
    k.max_f = std::max(k.max_f, node->f);
}

void open_list::insert_by_f(path_node* node) {
    const int32_t f = node->f;
    for (int32_t b = finger_ >= 0 && f >= finger_f_ ? finger_ : head_; b >= 0; b = blocks_[size_t(b)].next) {
        block& k = blocks_[size_t(b)];
        if (k.max_f < f) continue;
        int32_t top = INT32_MIN;
        for (int32_t i = k.begin; i < k.end; ++i) {
            if (k.items[i]->f >= f) {
                finger_ = b;
                finger_f_ = f;
                put(b, i, node);
                return;
            }
            top = std::max(top, k.items[i]->f);
        }
        k.max_f = top;  // every f here has fallen below the bound
    }
    const int32_t last = tail_ >= 0 ? tail_ : new_block(-1);
    finger_ = last;
    finger_f_ = f;
    put(last, blocks_[size_t(last)].end, node);
}

path_node* open_list::pop() {
    block& k = blocks_[size_t(head_)];
    path_node* node = k.items[k.begin++];
    if (k.begin == k.end) {
        const int32_t emptied = head_;
        if (finger_ == emptied) finger_ = -1;
        head_ = k.next;
        if (head_ < 0) tail_ = -1;
        k.next = free_;
        free_ = emptied;
    }
    return node;
}

void open_list::drop_all() {
    // The larger room is kept for the next search.
    blocks_.clear();
    if (blocks_.capacity() > spare().capacity()) blocks_.swap(spare());
    std::vector<block>().swap(blocks_);
    head_ = tail_ = free_ = finger_ = -1;
}

std::vector<const path_node*> open_list::nodes() const {
    std::vector<const path_node*> list;
    for (int32_t b = head_; b >= 0; b = blocks_[size_t(b)].next)
        for (int32_t i = blocks_[size_t(b)].begin; i < blocks_[size_t(b)].end; ++i) list.push_back(blocks_[size_t(b)].items[i]);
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
                         int32_t budget, int32_t) {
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
                     stance == 1 ? 17 : stance == 2 ? 5 : 10, debug};

    if (!r.start) {
        free_nodes(r);
        r.search_id = ++g_searches_started;
    }
    g_by_cell.take(r, grid);
    if (!r.start) {
        path_node* start = s.new_node(sx, sz);
        start->h = manhattan(sx, sz, gx, gz);
        start->f = start->h;
        r.open.insert_by_f(start);
        r.start = start;
    }

    path_node* end = nullptr;
    for (int32_t k = 0; k < budget && !end; ++k) {
        if (r.open.empty() || r.nodes_created > kNodeLimit) {
            end = nearest_closed(r, gx, gz);
            if (!end) {
                free_request(r);
                return true;
            }
            break;
        }
        path_node* node = r.open.pop();
        node->closed = true;
        node->next = r.closed;
        r.closed = node;
        if (node->x == gx && node->z == gz)
            end = node;
        else
            s.expand(node);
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
