#pragma once
// The path finder: an A* search over the movement grid whose step costs come
// from the requesting unit, with its whole state kept in the path request so
// that a search can be spread over several calls, each bounded by a budget
// of node expansions. Integer arithmetic throughout, so both machines of a
// network game find the same paths.
#include <cstdint>
#include <memory>
#include <vector>

#include "environment/geometry.h"

class movement_grid;
class soldier;

struct path_point {
    int32_t x = 0;  // column
    int32_t z = 0;  // row
    bool operator==(const path_point&) const = default;
};

// A search visits known nodes some seven times for each node it makes:
// what a visit reads of one (g, f, closed) lies in its first cache line,
// most of its successors in the second.
struct alignas(64) path_node {
    int32_t f = 0;  // cell cost + g + h
    int32_t h = 0;
    int32_t g = 0;  // steps from the start
    int32_t x = 0;
    int32_t z = 0;
    int32_t cell = 0;
    path_node* parent = nullptr;
    path_node* next = nullptr;            // in the closed list
    path_node* next_allocated = nullptr;  // every node of the request
    int32_t successor_count = 0;
    bool closed = false;
    path_node* successors[8] = {};
};

// The open list: ascending f, newest first among equal f. A node whose f
// falls while open keeps its place, and a new node goes before the first
// node whose f is at least its own, so the order is that of one plain list.
// The list is cut into blocks, each with a bound on its nodes' f, only so
// that an insertion can skip whole blocks.
class open_list {
public:
    bool empty() const { return head_ < 0; }
    void insert_by_f(path_node* node);
    path_node* pop();  // the first node; the list must not be empty
    void drop_all();
    std::vector<const path_node*> nodes() const;  // in list order
    // Room for a search's blocks kept between searches, made now.
    static void make_room();

private:
    static constexpr int32_t kBlockSize = 16;
    struct block {
        int32_t begin = 0, end = 0;  // the nodes are items[begin, end)
        int32_t max_f = 0;           // no node's f is above it
        int32_t next = -1;
        path_node* items[kBlockSize] = {};
    };
    int32_t new_block(int32_t after);
    static std::vector<block>& spare();  // empty; its room goes to the next list
    [[gnu::noinline]] void make_room(int32_t& b, int32_t& at);
    void put(int32_t b, int32_t at, path_node* node);
    std::vector<block> blocks_;
    int32_t head_ = -1, tail_ = -1, free_ = -1;
    // Every node in the blocks before block finger_ has an f below
    // finger_f_: the last insertion placed its node in that block. As f
    // only falls, an insertion of at least finger_f_ starts its walk there.
    int32_t finger_ = -1, finger_f_ = 0;
};

// One unit's search and its result. The nodes belong to the request until
// the search ends or the request is freed.
struct path_request {
    path_request() = default;
    path_request(const path_request&) = delete;
    path_request& operator=(const path_request&) = delete;
    ~path_request();

    int32_t nodes_created = 0;
    int16_t path_length = 0;          // points - 1
    std::vector<path_point> points;   // end first
    soldier* unit = nullptr;          // the requester
    path_node* start = nullptr;       // null before the first call
    // Saved between calls: the open list, the closed list (latest first),
    // every node made and the blocks that hold them. The nodes by cell are
    // kept in one table for whichever search ran last; search_id tells
    // whose they are, and a search whose turn comes again enters its own
    // nodes afresh.
    open_list open;
    path_node* closed = nullptr;
    path_node* nodes = nullptr;
    uint64_t search_id = 0;  // 0 while there are no nodes
    std::vector<std::unique_ptr<path_node[]>> node_blocks;
    int32_t block_used = 0;
};

class path_finder {
public:
    // True when the search is over: a path was stored in the request (to
    // the goal, or toward the closed cell nearest to it when the goal cannot
    // be reached), or the request was freed. False when the budget ran out
    // first: call again with the same request.
    static bool search(path_request& request, movement_grid& grid, int32_t start_x, int32_t start_z,
                       int32_t goal_x, int32_t goal_z, int32_t budget, int32_t flags);
    // Frees the path points and every node and clears the request.
    static void free_request(path_request& request);

    static constexpr int32_t kNodeLimit = 5000;
    // With the battle's grid: the room its searches take, made before its
    // first tick so that the ticks allocate none.
    static void make_room(const movement_grid& grid);
};

// Where the path debug display draws (the smaller line batch) and which
// unit's search the display mode shows. Unset, nothing is drawn.
class PathDebugLines {
public:
    virtual ~PathDebugLines() = default;
    virtual bool Shows(const soldier& unit) = 0;
    // The line's slot, -1 none.
    virtual int AddLine(const Vec3& from, const Vec3& to) = 0;
    virtual void RemoveLine(int slot) = 0;
};
extern PathDebugLines* ThePathDebugLines;
