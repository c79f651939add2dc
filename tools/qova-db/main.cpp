// qova-db dump [INSTALL_DIR]: loads the data bases of an installation the
// way the game does at start-up and prints the merged, linked tables, one
// row per record, positions by number ("17=3"; texts as "0-6=\"Rifleman\"",
// reals with a decimal point). Any error box the load shows fails the run.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "battle/data_bases.h"
#include "battlefield/data_base.h"
#include "battlefield/mini_data.h"
#include "core/file_helpers.h"
#include "win/debug.h"
#include "win/message_box.h"

namespace {

// A text or a real inside a record; every other position prints as an int.
struct Field {
    int first, last;  // positions covered
    int textAt;       // byte offset of a text, -1 for a real
};

template <int N>
void PrintRow(const char* kind, int index, const DataRow<N>& row, std::initializer_list<Field> fields) {
    std::printf("%s %d", kind, index);
    for (int p = 0; p < N;) {
        const Field* hit = nullptr;
        for (const Field& f : fields)
            if (p == f.first) hit = &f;
        if (hit && hit->textAt >= 0) {
            std::printf("\t%d-%d=\"%s\"", hit->first, hit->last, row.text(hit->textAt));
            p = hit->last + 1;
        } else if (hit) {
            std::printf("\t%d=%g", p, static_cast<double>(row.real(p)));
            ++p;
        } else {
            std::printf("\t%d=%d", p, row[p]);
            ++p;
        }
    }
    std::printf("\n");
}

// Two texts share positions: print both, each with its byte offset.
template <int N>
void PrintTexts(const char* kind, int index, const DataRow<N>& row, std::initializer_list<int> offsets) {
    std::printf("%s %d texts", kind, index);
    for (int at : offsets) std::printf("\t@%d=\"%s\"", at, row.text(at));
    std::printf("\n");
}

void Dump() {
    const unit_data_base& u = *Unit_data_base;
    std::printf("# units %d\n", u.count);
    for (int i = 0; i < u.count; ++i) {
        PrintRow("unit", i, u.rows[i], {{0, 6, 0}});
        PrintRow("facts", i, u.facts[i], {{0, 6, 0}});
    }
    const weapon_data_base& w = *Weapon_data_base;
    std::printf("# weapons %d\n", w.count);
    for (int i = 0; i < w.count; ++i) PrintRow("weapon", i, w.rows[i], {{0, 6, 0}});
    const vehicle_data_base& v = *Vehicle_data_base;
    std::printf("# vehicles %d\n", v.count);
    for (int i = 0; i < v.count; ++i) {
        PrintRow("vehicle", i, v.rows[i],
                 {{0, 6, 0}, {11, 23, VehicleTextAt}, {25, 25, -1}, {26, 26, -1}, {27, 27, -1}, {28, 28, -1},
                  {29, 29, -1}, {31, 31, -1}, {32, 32, -1}});
        PrintTexts("vehicle", i, v.rows[i], {VehicleTextAt, VehicleTextAt + NameChars + 1});
    }
    const group_data_base& g = *Group_data_base;
    std::printf("# groups %d\n", g.count);
    for (int i = 0; i < g.count; ++i) {
        PrintRow("group", i, g.rows[i], {{0, 12, 0}, {40, 164, GroupDescriptionAt}});
        PrintTexts("group", i, g.rows[i], {0, GroupSecondNameAt});
    }
    int anims = 0;
    for (bool read : AnimRecordRead) anims += read ? 1 : 0;
    std::printf("# animations %d\n", anims);
    for (int id = 0; id < MaxAnimRecords; ++id)
        if (AnimRecordRead[id]) PrintRow("anim", id, Anim_data_base[id], {{3, 3, -1}});
    std::printf("# elements %d\n", ElementCount);
    for (int e = 0; e < ElementCount; ++e) PrintRow("element", e, elements_data_base[e], {{0, 6, 0}, {40, 40, -1}});
    std::printf("# tuning\n");
    for (int c = 0; c < BuildingClasses; ++c) {
        std::printf("damage_triggers %d", c);
        for (int s = 0; s < DamageStages; ++s) std::printf("\t%d=%d", s, BuildingDamageTriggers[c][s]);
        std::printf("\n");
    }
    std::printf("weather_sight_costs");
    for (int i = 0; i < WeatherKinds; ++i) std::printf("\t%d=%d", i, WeatherSightCosts[i]);
    std::printf("\n");
}

int Fail(const std::string& message, int code) {
    std::fprintf(stderr, "qova-db: %s\n", message.c_str());
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || std::string(argv[1]) != "dump") return Fail("usage: qova-db dump [INSTALL_DIR]", 2);
    if (argc == 3 && ::chdir(argv[2]) != 0) return Fail(std::string("cannot enter ") + argv[2], 1);
    // Relative game paths resolve from the installation folder.
    ::setenv("QOVA_INSTALL_PATH", std::filesystem::current_path().c_str(), 1);
    win::SetMessageBoxesOnScreen(false);
    win::MessageBoxCapture boxes;
    win::DebugOutputCapture notes;
    // Every box is also logged to standard error; the tool reports only the
    // first, in one line, so the log is silenced while loading.
    std::fflush(stderr);
    const int savedStderr = ::dup(2);
    const int devNull = ::open("/dev/null", O_WRONLY);
    if (devNull >= 0) ::dup2(devNull, 2);
    load_data_bases();
    std::fflush(stderr);
    if (savedStderr >= 0) ::dup2(savedStderr, 2);
    if (devNull >= 0) ::close(devNull);
    if (savedStderr >= 0) ::close(savedStderr);
    if (!boxes.Boxes().empty()) return Fail(boxes.Boxes().front().text, 1);
    // A missing tuning file shows no box; the parser only notes it.
    const std::string& text = notes.Text();
    if (size_t at = text.find("Could not open file "); at != std::string::npos)
        return Fail(text.substr(at, text.find('\n', at) - at), 1);
    Dump();
    free_data_base_tables();
    return 0;
}
