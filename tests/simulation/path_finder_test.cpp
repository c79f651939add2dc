// The path finder: the order it expands nodes in, its heuristics, searches
// spread over several calls, giving up, and the path it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "movement_fixture.h"

namespace {

using Points = std::vector<path_point>;

class PathFinderTest : public MovementFixture {
protected:
    // Calls until the search is over; the number of calls in `calls`.
    Points Find(soldier& unit, int sx, int sz, int gx, int gz, int budget, int* calls = nullptr) {
        path_request r;
        r.unit = &unit;
        int n = 1;
        while (!path_finder::search(r, TheMovementGrid, sx, sz, gx, gz, budget, 0) && n < 100000) ++n;
        if (calls) *calls = n;
        EXPECT_EQ(r.path_length, int(r.points.size()) - 1);
        EXPECT_EQ(r.start, nullptr);  // the nodes are gone once the path is written
        return r.points;
    }
    static const path_node* InOpen(const path_request& r, int x, int z) {
        for (const path_node* n : r.open.nodes())
            if (n->x == x && n->z == z) return n;
        return nullptr;
    }
    void Wall(std::initializer_list<std::pair<int, int>> cells) {
        for (const auto& [x, z] : cells) map->Element(x, z, kWall);
    }
    // Walls round (x, z) and on the three cells two steps away along the
    // axes other than toward -x, so that (x - 2, z) is the one nearest
    // reachable cell.
    void Enclose(int x, int z) {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dz = -1; dz <= 1; ++dz)
                if (dx || dz) map->Element(x + dx, z + dz, kWall);
        Wall({{x + 2, z}, {x, z - 2}, {x, z + 2}});
    }
};

TEST_F(PathFinderTest, StartEqualToGoalFreesTheRequest) {
    Make(16);
    Build();
    soldier& man = Man(0, 2);
    path_request r;
    r.unit = &man;
    ASSERT_FALSE(path_finder::search(r, TheMovementGrid, 2, 2, 12, 12, 3, 0));
    ASSERT_NE(r.start, nullptr);
    EXPECT_GT(r.nodes_created, 0);
    EXPECT_TRUE(path_finder::search(r, TheMovementGrid, 5, 5, 5, 5, 3, 0));
    EXPECT_EQ(r.start, nullptr);
    EXPECT_TRUE(r.open.empty());
    EXPECT_EQ(r.nodes, nullptr);
    EXPECT_EQ(r.nodes_created, 0);
    EXPECT_EQ(r.path_length, 0);
    EXPECT_TRUE(r.points.empty());
}

TEST_F(PathFinderTest, PathIsWrittenEndFirst) {
    Make(16);
    Build();
    soldier& man = Man(0, 2);
    EXPECT_EQ(Find(man, 2, 2, 2, 6, 7500), (Points{{2, 6}, {2, 5}, {2, 4}, {2, 3}, {2, 2}}));
}

TEST_F(PathFinderTest, EnclosedGoalEndsAtTheNearestClosedCell) {
    Make(16);
    Enclose(10, 8);
    Build();
    soldier& man = Man(0, 2);
    int calls = 0;
    const Points path = Find(man, 3, 8, 10, 8, 7500, &calls);
    EXPECT_EQ(calls, 1);  // the open list ran dry within the budget
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), (path_point{8, 8}));
    EXPECT_EQ(path.back(), (path_point{3, 8}));
    EXPECT_EQ(path.size(), 6u);  // five steps
    for (size_t k = 1; k < path.size(); ++k)
        EXPECT_LE(std::max(std::abs(path[k].x - path[k - 1].x), std::abs(path[k].z - path[k - 1].z)), 1);
}

// Deep water is so cheap that the search closes a long channel of it before
// any open ground; the open ground then reaches the channel's cells in
// fewer steps, and the saving must reach every cell found from them.
TEST_F(PathFinderTest, ShorterWaysReachTheSuccessorsOfClosedCells) {
    Make(16);
    Enclose(12, 8);
    for (int z = 1; z <= 7; ++z) map->Element(2, z, kDeep);
    for (int x = 3; x <= 9; ++x) map->Element(x, 1, kDeep);
    for (int z = 1; z <= 8; ++z) map->Element(10, z, kDeep);
    Build();
    for (int stance : {1, 2, 3}) {
        soldier& man = Man(0, stance);
        const Points path = Find(man, 2, 8, 12, 8, 7500);
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path.front(), (path_point{10, 8})) << stance;
        EXPECT_EQ(path.size(), 9u) << stance;  // eight steps, the fewest there are
    }
}

TEST_F(PathFinderTest, OfEqualNeighboursTheLaterIsExpandedFirst) {
    Make(16);
    Wall({{6, 6}});
    Build();
    soldier& man = Man(0, 2);
    path_request r;
    r.unit = &man;
    // From (5, 5) toward (10, 10): (6, 5), seen fourth, and (5, 6), seen
    // sixth, both have f = 190 + 1 + 9 x 2.5.
    ASSERT_FALSE(path_finder::search(r, TheMovementGrid, 5, 5, 10, 10, 1, 0));
    const path_node* east = InOpen(r, 6, 5);
    const path_node* south = InOpen(r, 5, 6);
    ASSERT_TRUE(east && south);
    EXPECT_EQ(east->f, 213);
    EXPECT_EQ(south->f, 213);
    const std::vector<const path_node*> open = r.open.nodes();
    ASSERT_GE(open.size(), 2u);
    EXPECT_EQ(open[0], south);
    EXPECT_EQ(open[1], east);
    ASSERT_FALSE(path_finder::search(r, TheMovementGrid, 5, 5, 10, 10, 1, 0));
    EXPECT_EQ(r.closed, south);
    EXPECT_EQ(r.closed->next, r.start);
}

// A node whose f falls while open keeps its place; a new node goes before
// the first node whose f is at least its own. A priority queue would pop
// the lowered node first.
TEST(OpenListTest, LoweredNodesKeepTheirPlace) {
    path_node a, b, c, d, e, f;
    a.f = 10, b.f = 20, c.f = 30, d.f = 25, e.f = 20, f.f = 15;
    open_list open;
    for (path_node* n : {&a, &b, &c}) open.insert_by_f(n);
    c.f = 5;
    for (path_node* n : {&d, &e, &f}) open.insert_by_f(n);
    EXPECT_EQ(open.nodes(), (std::vector<const path_node*>{&a, &f, &e, &b, &c, &d}));
    EXPECT_EQ(open.pop(), &a);
    EXPECT_EQ(open.pop(), &f);
}

// The same rule over long lists with many equal f and lowerings, against
// the plain list itself: values close together, values spread past any
// room kept per value, and values of both signs far apart.
TEST(OpenListTest, LongListsKeepThePlainListOrder) {
    const struct {
        int32_t lowest;
        uint32_t spread;    // f from lowest to lowest + spread - 1
        uint32_t lowering;  // a lowered f falls by less
    } cases[] = {{0, 200, 30}, {-1000, 1u << 18, 1u << 15}, {-(1 << 29), 1u << 30, 1u << 20}};
    for (const auto& c : cases) {
        std::vector<path_node> nodes(3000);
        std::vector<path_node*> plain;  // the list the open list must match
        open_list open;
        uint32_t seed = 12345;
        auto next = [&seed](uint32_t n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % n;
        };
        auto wide = [&next](uint32_t n) { return ((next(1u << 15) << 15) | next(1u << 15)) % n; };
        size_t made = 0;
        for (int step = 0; step < 6000; ++step) {
            const uint32_t what = next(10);
            if (what < 5 && made < nodes.size()) {
                path_node* n = &nodes[made++];
                n->f = c.lowest + int32_t(wide(c.spread));
                auto at = std::find_if(plain.begin(), plain.end(), [n](const path_node* o) { return o->f >= n->f; });
                plain.insert(at, n);
                open.insert_by_f(n);
            } else if (what < 8 && !plain.empty()) {
                plain[next(uint32_t(plain.size()))]->f -= int32_t(wide(c.lowering));
            } else if (!plain.empty()) {
                ASSERT_EQ(open.pop(), plain.front()) << c.spread << " step " << step;
                plain.erase(plain.begin());
            }
            ASSERT_EQ(open.empty(), plain.empty()) << c.spread << " step " << step;
        }
        ASSERT_GT(plain.size(), 200u);
        EXPECT_EQ(open.nodes(), std::vector<const path_node*>(plain.begin(), plain.end())) << c.spread;
    }
}

// Room kept between searches: a list that takes a cleared list's room, or
// the room made ahead, starts as empty as a new one, and a list still in
// use keeps its own while another's room waits.
TEST(OpenListTest, RoomLeftByOneListServesTheNextOnly) {
    std::vector<path_node> many(600);
    for (size_t i = 0; i < many.size(); ++i) many[i].f = int32_t(i % 7);
    open_list::make_room();
    for (int round = 0; round < 2; ++round) {
        open_list big;  // takes the room waiting
        for (size_t i = 0; i < 300; ++i) big.insert_by_f(&many[i]);
        open_list small;  // makes its own
        small.insert_by_f(&many[300]);
        big.drop_all();
        EXPECT_TRUE(big.empty());
        EXPECT_TRUE(big.nodes().empty());
        for (size_t i = 301; i < many.size(); ++i) small.insert_by_f(&many[i]);
        // 300 nodes of f 6, 0, 1 ... in turn: 43 of f 0 (301 to 595), ascending
        // f, newest first among equals; the first node (f 6) last.
        std::vector<const path_node*> order = small.nodes();
        ASSERT_EQ(order.size(), 300u) << round;
        EXPECT_EQ(order.front(), &many[595]) << round;
        EXPECT_EQ(order[42], &many[301]) << round;
        EXPECT_EQ(order[43], &many[596]) << round;
        EXPECT_EQ(order.back(), &many[300]) << round;
        open_list next;  // on the room the big list left
        EXPECT_TRUE(next.empty());
        path_node a, b, c;
        a.f = 3, b.f = 1, c.f = 3;
        for (path_node* n : {&a, &b, &c}) next.insert_by_f(n);
        EXPECT_EQ(next.nodes(), (std::vector<const path_node*>{&b, &c, &a})) << round;
    }
}

TEST_F(PathFinderTest, HeuristicByStanceAndFire) {
    Make(16);
    Build();
    const struct {
        int stance;
        int under_fire;
        int h_straight;  // (6, 5): 4 cells from the goal (10, 5)
        int h_aside;     // (6, 6): 5 cells
    } cases[] = {
        {0, 0, 16, 17},  // prone: squared
        {1, 0, 34, 42},  // 8.5 a cell, truncated
        {2, 0, 10, 12},  // 2.5
        {3, 0, 20, 25},  // 5.0
        {2, 1, 16, 17},  // the group under fire: squared
        {1, 2, 16, 17},
    };
    for (const auto& c : cases) {
        soldier& man = Man(0, c.stance);
        Group(man, 1, c.under_fire);
        path_request r;
        r.unit = &man;
        ASSERT_FALSE(path_finder::search(r, TheMovementGrid, 5, 5, 10, 5, 1, 0));
        EXPECT_EQ(r.start->h, 5);
        const path_node* straight = InOpen(r, 6, 5);
        const path_node* aside = InOpen(r, 6, 6);
        ASSERT_TRUE(straight && aside);
        EXPECT_EQ(straight->h, c.h_straight) << "stance " << c.stance << " fire " << c.under_fire;
        EXPECT_EQ(aside->h, c.h_aside) << "stance " << c.stance << " fire " << c.under_fire;
        EXPECT_EQ(straight->g, 1);
        EXPECT_EQ(straight->f, 190 + 1 + c.h_straight);
    }
}

TEST_F(PathFinderTest, SplitSearchesFindTheSamePath) {
    Make(32);
    for (int z = 0; z < 26; ++z) map->Element(12, z, kWall);
    for (int z = 8; z < 32; ++z) map->Element(20, z, kWall);
    for (int x = 3; x < 11; ++x)
        for (int z = 10; z < 20; ++z) map->Element(x, z, kRough);
    for (int x = 22; x < 30; ++x) map->Element(x, 20, kDeep);
    Build();
    soldier& man = Man(0, 1);
    int calls = 0;
    const Points whole = Find(man, 2, 2, 28, 27, 7500, &calls);
    ASSERT_EQ(calls, 1);
    ASSERT_GT(whole.size(), 30u);
    EXPECT_EQ(whole.front(), (path_point{28, 27}));
    EXPECT_EQ(whole.back(), (path_point{2, 2}));
    for (int budget : {1, 7, 50}) {
        EXPECT_EQ(Find(man, 2, 2, 28, 27, budget, &calls), whole) << budget;
        EXPECT_GT(calls, 1) << budget;
    }
    // Two searches taking turns keep apart: each request holds its own state.
    soldier& other = Man(1, 2);
    const Points other_whole = Find(other, 28, 27, 2, 2, 7500);
    path_request a, b;
    a.unit = &man;
    b.unit = &other;
    bool a_done = false, b_done = false;
    for (int k = 0; k < 100000 && !(a_done && b_done); ++k) {
        if (!a_done) a_done = path_finder::search(a, TheMovementGrid, 2, 2, 28, 27, 3, 0);
        if (!b_done) b_done = path_finder::search(b, TheMovementGrid, 28, 27, 2, 2, 3, 0);
    }
    EXPECT_EQ(a.points, whole);
    EXPECT_EQ(b.points, other_whole);
}

// A cell closed between two calls of one search is skipped as a neighbour
// like any closed cell, though its node was made while it was open.
TEST_F(PathFinderTest, CellsClosedBetweenCallsAreNoSuccessors) {
    Make(16);
    Build();
    soldier& man = Man(0, 2);
    path_request r;
    r.unit = &man;
    ASSERT_FALSE(path_finder::search(r, TheMovementGrid, 5, 5, 10, 5, 1, 0));
    ASSERT_TRUE(InOpen(r, 6, 4));
    Word(6, 4) |= 1u << 15;  // occupied
    // (6, 5), 4 cells from the goal, comes next; of its eight neighbours
    // (6, 4) is closed now.
    ASSERT_FALSE(path_finder::search(r, TheMovementGrid, 5, 5, 10, 5, 1, 0));
    const path_node* east = r.closed;
    ASSERT_EQ(east->x, 6);
    ASSERT_EQ(east->z, 5);
    ASSERT_EQ(east->successor_count, 7);
    for (int k = 0; k < east->successor_count; ++k)
        EXPECT_FALSE(east->successors[k]->x == 6 && east->successors[k]->z == 4) << k;
    EXPECT_TRUE(InOpen(r, 6, 4));  // made, it stays in the open list
}

TEST_F(PathFinderTest, PastFiveThousandNodesTheSearchGivesUp) {
    Make(80);
    Enclose(43, 40);
    Build();
    soldier& man = Man(0, 2);
    path_request r;
    r.unit = &man;
    while (r.nodes_created <= path_finder::kNodeLimit)
        ASSERT_FALSE(path_finder::search(r, TheMovementGrid, 40, 40, 43, 40, 100, 0));
    ASSERT_FALSE(r.open.empty());  // more cells to look at, but no more calls for them
    EXPECT_TRUE(path_finder::search(r, TheMovementGrid, 40, 40, 43, 40, 1, 0));
    EXPECT_EQ(r.points, (Points{{41, 40}, {40, 40}}));
    EXPECT_EQ(r.path_length, 1);
}

TEST_F(PathFinderTest, ReleasePathFreesPathAndReservation) {
    Make(16);
    Build();
    soldier& car = Vehicle(2, 0);
    car.path = new path_request;
    car.path->unit = &car;
    ASSERT_FALSE(path_finder::search(*car.path, TheMovementGrid, 3, 3, 12, 12, 2, 0));
    vehicle& v = *vehicle_table[car.own_vehicle];
    v.path = new path_request;
    car.reserved_cell = Cell(7, 7);
    TheMovementGrid.reserve_cells(car.reserved_cell, car);
    car.release_path();
    EXPECT_EQ(car.path, nullptr);
    EXPECT_EQ(v.path, nullptr);
    EXPECT_FALSE(Word(7, 7) & kCellReserved);
    EXPECT_FALSE(Word(8, 8) & kCellReserved);
    // A unit that never reserved anything (-1000) releases nothing.
    soldier& man = Man(0);
    man.reserved_cell = -1000;
    TheMovementGrid.reserve_cells(Cell(2, 2), man);
    man.release_path();
    EXPECT_TRUE(Word(2, 2) & kCellReserved);
}

}  // namespace

namespace {

// Records the debug display's lines; shows the searches of one unit.
class RecordingLines : public PathDebugLines {
public:
    explicit RecordingLines(const soldier* shown) : shown_(shown) {}
    bool Shows(const soldier& unit) override { return &unit == shown_; }
    int AddLine(const Vec3& from, const Vec3& to) override {
        lines.push_back({from, to});
        ++live;
        return int(lines.size()) - 1;
    }
    void RemoveLine(int) override { --live; }
    std::vector<std::pair<Vec3, Vec3>> lines;
    int live = 0;

private:
    const soldier* shown_;
};

class PathDebugDisplayTest : public PathFinderTest {
protected:
    void TearDown() override {
        ThePathDebugLines = nullptr;
        ShowPath = 0;
        PathFinderTest::TearDown();
    }
};

TEST_F(PathDebugDisplayTest, ALinePerNewNodeWhileSwitchedOn) {
    Make(16);
    Build();
    soldier& shown = Man(0, 2);
    soldier& other = Man(0, 2);
    RecordingLines lines(&shown);
    ThePathDebugLines = &lines;
    EXPECT_EQ(ShowPath, 0);  // off at start
    path_request r;
    r.unit = &shown;
    ASSERT_FALSE(path_finder::search(r, TheMovementGrid, 5, 5, 10, 5, 1, 0));
    EXPECT_TRUE(lines.lines.empty());

    ShowPath = 1;
    path_finder::free_request(r);
    r.unit = &shown;
    ASSERT_FALSE(path_finder::search(r, TheMovementGrid, 5, 5, 10, 5, 1, 0));
    // The start's eight neighbours, each from the start's middle.
    ASSERT_EQ(lines.lines.size(), 8u);
    EXPECT_FLOAT_EQ(lines.lines[0].first.x, 13.75f);
    EXPECT_FLOAT_EQ(lines.lines[0].first.z, 13.75f);
    EXPECT_FLOAT_EQ(lines.lines[0].second.x, 11.25f);  // (4, 4) first
    EXPECT_FLOAT_EQ(lines.lines[0].second.z, 11.25f);

    // Another unit's search draws nothing; a new search of the shown unit
    // clears the lines of the previous one first.
    path_request o;
    o.unit = &other;
    ASSERT_FALSE(path_finder::search(o, TheMovementGrid, 5, 5, 10, 5, 1, 0));
    EXPECT_EQ(lines.lines.size(), 8u);
    path_request again;
    again.unit = &shown;
    ASSERT_FALSE(path_finder::search(again, TheMovementGrid, 2, 2, 10, 5, 1, 0));
    EXPECT_EQ(lines.live, 8);
    EXPECT_EQ(lines.lines.size(), 16u);
}

}  // namespace
