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
// what a visit reads of one (g, f, closed) lies at its start.
struct path_node {
    int32_t f = 0;  // cell cost + g + h
    int32_t h = 0;
    int32_t g = 0;  // steps from the start
    int32_t x = 0;
    int32_t z = 0;
    int32_t cell = 0;  // its entry in the table of nodes by cell: x x N + z
    path_node* parent = nullptr;
    path_node* next = nullptr;            // in the open or the closed list
    path_node* prev = nullptr;            // in the open list
    path_node* next_allocated = nullptr;  // every node of the request
    int32_t slot = 0;                     // the open list's run that holds it
    uint32_t made_in = 0;                 // a search call before it, or the call that made it
    int32_t successor_count = 0;
    bool closed = false;
    path_node* successors[8] = {};  // those past the count are never read
};

// The open list: ascending f, newest first among equal f. A node whose f
// falls while open keeps its place, and a new node goes before the first
// node whose f is at least its own, so the order is that of one plain list.
// The list is cut into runs, one per value: every node of run v has an f of
// v or less (it came in with v, or fell since), and the runs follow one
// another by value, so an insertion of f skips every run below f unseen
// and looks at the first nodes of the run at or above it.
class open_list {
public:
    open_list() = default;
    open_list(const open_list&) = delete;
    open_list& operator=(const open_list&) = delete;
    ~open_list();
    bool empty() const { return !head_; }
    void insert_by_f(path_node* node);
    path_node* pop();  // the first node; the list must not be empty
    // The same two, written into the path finder's own loop.
    [[gnu::always_inline]] inline void insert(path_node* node);
    [[gnu::always_inline]] inline path_node* take_first();
    void drop_all();
    std::vector<const path_node*> nodes() const;  // in list order
    // Room for a search's runs kept between searches, made now.
    static void make_room();

private:
    // Values base_ to base_ + kSlots - 3 have a run each; the first slot
    // holds every lower value, the last every higher one.
    static constexpr int32_t kSlots = 1 << 16;
    static constexpr int32_t kBelow = 1 << 12;  // values under the first f given room
    static constexpr int32_t kWords = kSlots / 64;
    struct runs {
        uint64_t used[kWords] = {};           // the slots that hold a run
        uint64_t words_used[kWords / 64] = {};  // the words of used not 0
        path_node* first[kSlots];
        path_node* last[kSlots];
    };
    int32_t slot_of(int32_t f) const;
    int32_t next_run(int32_t slot) const;  // the first run at or after slot, -1 none
    void open_run(int32_t slot, path_node* node);  // node alone in a new run
    void close_run(int32_t slot);
    void link_before(path_node* node, path_node* at);  // at null: at the end
    static std::unique_ptr<runs>& spare();  // cleared; its room goes to the next list
    std::unique_ptr<runs> runs_;
    path_node* head_ = nullptr;
    path_node* tail_ = nullptr;
    int32_t base_ = 0;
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
    // kept in one table for whichever search ran last; a search whose turn
    // comes again enters its own nodes afresh.
    open_list open;
    path_node* closed = nullptr;
    path_node* nodes = nullptr;
    static constexpr int32_t kNodesPerBlock = 64;
    std::vector<std::unique_ptr<path_node[]>> node_blocks;
    int32_t block_used = kNodesPerBlock;  // in the last block; full while there is none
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
    // Flag of a call that searches on whatever its earlier calls made: a
    // second budget for a way the first did not find.
    static constexpr int32_t kPastNodeLimit = 1;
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
