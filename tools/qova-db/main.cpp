// qova-db dump [INSTALL_DIR]: loads the data bases of an installation the
// way the game does at start-up and prints the merged, linked tables, one
// row per record. A position the game's reader fills from one column of the
// file is named by that column's heading in the file ("TypeCode=1000",
// texts as "Name=\"Rifleman\"", reals with a decimal point); any other
// position by its number ("7=0"). Any error box the load shows fails the run.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "battle/data_bases.h"
#include "battlefield/data_base.h"
#include "battlefield/mini_data.h"
#include "core/file_helpers.h"
#include "tools/lib/tool_arguments.h"
#include "win/debug.h"
#include "win/file_writer.h"
#include "win/message_box.h"
#include "win/paths.h"

namespace {

constexpr char kTool[] = "qova-db";

// A text or a real inside a record; every other position prints as an int.
struct Field {
    int first, last;  // positions covered
    int textAt;       // byte offset of a text, -1 for a real
};

// What each record position of one table is called: the heading of the file
// column the reader fills it from.
using ColumnNames = std::map<int, std::string>;
struct TableColumns {
    ColumnNames unit, facts, weapon, vehicle, group, anim, element;
};

std::string NameOf(const ColumnNames& names, int position) {
    auto it = names.find(position);
    return it != names.end() ? it->second : std::to_string(position);
}

template <int N>
void PrintRow(const char* kind, int index, const DataRow<N>& row, const ColumnNames& names,
              std::initializer_list<Field> fields) {
    std::printf("%s %d", kind, index);
    for (int p = 0; p < N;) {
        const Field* hit = nullptr;
        for (const Field& f : fields)
            if (p == f.first) hit = &f;
        if (hit && hit->textAt >= 0) {
            auto it = names.find(hit->first);
            const std::string name = it != names.end() ? it->second
                                                       : std::to_string(hit->first) + "-" + std::to_string(hit->last);
            std::printf("\t%s=\"%s\"", name.c_str(), row.text(hit->textAt));
            p = hit->last + 1;
        } else if (hit) {
            std::printf("\t%s=%g", NameOf(names, p).c_str(), static_cast<double>(row.real(p)));
            ++p;
        } else {
            std::printf("\t%s=%d", NameOf(names, p).c_str(), row[p]);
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

void Dump(const TableColumns& c) {
    const unit_data_base& u = *Unit_data_base;
    std::printf("# units %d\n", u.count);
    for (int i = 0; i < u.count; ++i) {
        PrintRow("unit", i, u.rows[i], c.unit, {{0, 6, 0}});
        PrintRow("facts", i, u.facts[i], c.facts, {{0, 6, 0}});
    }
    const weapon_data_base& w = *Weapon_data_base;
    std::printf("# weapons %d\n", w.count);
    for (int i = 0; i < w.count; ++i) PrintRow("weapon", i, w.rows[i], c.weapon, {{0, 6, 0}});
    const vehicle_data_base& v = *Vehicle_data_base;
    std::printf("# vehicles %d\n", v.count);
    for (int i = 0; i < v.count; ++i) {
        PrintRow("vehicle", i, v.rows[i], c.vehicle,
                 {{0, 6, 0}, {11, 23, VehicleTextAt}, {25, 25, -1}, {26, 26, -1}, {27, 27, -1}, {28, 28, -1},
                  {29, 29, -1}, {31, 31, -1}, {32, 32, -1}});
        PrintTexts("vehicle", i, v.rows[i], {VehicleTextAt, VehicleTextAt + NameChars + 1});
    }
    const group_data_base& g = *Group_data_base;
    std::printf("# groups %d\n", g.count);
    for (int i = 0; i < g.count; ++i) {
        PrintRow("group", i, g.rows[i], c.group, {{0, 12, 0}, {40, 164, GroupDescriptionAt}});
        PrintTexts("group", i, g.rows[i], {0, GroupSecondNameAt});
    }
    int anims = 0;
    for (bool read : AnimRecordRead) anims += read ? 1 : 0;
    std::printf("# animations %d\n", anims);
    for (int id = 0; id < MaxAnimRecords; ++id)
        if (AnimRecordRead[id]) PrintRow("anim", id, Anim_data_base[id], c.anim, {{3, 3, -1}});
    std::printf("# elements %d\n", ElementCount);
    for (int e = 0; e < ElementCount; ++e) PrintRow("element", e, elements_data_base[e], c.element, {{0, 6, 0}, {40, 40, -1}});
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

// The heading line of a data file: the first of its first lines that holds
// two fields or more and starts with a letter.
std::vector<std::string> Headings(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    for (int n = 0; n < 4 && std::getline(in, line); ++n) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string f; std::getline(split, f, '\t');) {
            while (!f.empty() && (f.back() == '\r' || f.back() == ' ')) f.pop_back();
            if (!f.empty()) fields.push_back(f);
        }
        if (fields.size() >= 2 && std::isalpha(static_cast<unsigned char>(fields[0][0]))) return fields;
    }
    return {};
}

// The probe row: column c holds kProbe + c, so a position holding such a
// number (as an int, a real or a text) was filled from column c.
constexpr int kProbe = 100000;

template <int N>
void MapColumns(const DataRow<N>& row, const std::vector<std::string>& headings, std::initializer_list<Field> texts,
                ColumnNames& names) {
    // Any bits may read as a real: only a whole number in the probe's range counts.
    const auto column = [&](double v) {
        if (!(v >= kProbe && v < kProbe + static_cast<double>(headings.size()))) return -1;
        const int c = static_cast<int>(v);
        return v == c ? c - kProbe : -1;
    };
    for (int p = 0; p < N; ++p) {
        int c = column(row[p]);
        if (c < 0) c = column(row.real(p));
        if (c >= 0) names[p] = headings[size_t(c)];
    }
    for (const Field& f : texts) {
        if (f.textAt < 0) continue;
        const int c = column(std::atoi(row.text(f.textAt)));
        if (c >= 0) names[f.first] = headings[size_t(c)];
        else names.erase(f.first);
    }
}

// A probe file in `folder`'s data\base under the real file's name: the real
// file's first `keep` lines (what its reader skips as the header), then the
// probe row.
bool WriteProbe(const std::filesystem::path& real, const std::filesystem::path& folder, int keep, size_t columns,
                const std::string& firstField) {
    std::ifstream in(real, std::ios::binary);
    std::string text, line;
    for (int n = 0; n < keep && std::getline(in, line); ++n) text += line + "\n";
    text += firstField;
    for (size_t c = 1; c < columns; ++c) {
        text += '\t';
        text += std::to_string(kProbe + int(c));
    }
    text += "\n";
    const std::filesystem::path out = folder / "data" / "base" / real.filename();
    std::error_code ec;
    std::filesystem::create_directories(out.parent_path(), ec);
    return win::WriteFileSafely(out.string(), text.data(), text.size());
}

// Runs the game's readers over probe rows in a scratch installation; the
// headings come from the installation's own files.
TableColumns ProbeColumns(const std::filesystem::path& install) {
    TableColumns columns;
    const std::filesystem::path base = install / "data" / "base";
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("qova_db_probe_" + std::to_string(::getpid()));
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    ::setenv("QOVA_INSTALL_PATH", scratch.c_str(), 1);
    win::ClearPathCache();
    ensure_data_base_tables();
    const auto probe = [&](const char* file, int keep, const std::string& first, auto read) {
        const std::vector<std::string> headings = Headings(base / file);
        if (headings.empty() || !WriteProbe(base / file, scratch, keep, headings.size(), first)) return;
        win::ClearPathCache();
        read(headings, std::string(file));
    };
    const std::string p0 = std::to_string(kProbe);
    probe("US_UNITS.TXT", 3, p0, [&](const std::vector<std::string>& h, const std::string& f) {
        auto t = std::make_unique<unit_data_base>();
        if (!read_unit_data_base(*t, f) || t->count != 1) return;
        MapColumns(t->rows[0], h, {{0, 6, 0}}, columns.unit);
        MapColumns(t->facts[0], h, {}, columns.facts);
    });
    probe("US_WEAPONS.TXT", 3, p0, [&](const std::vector<std::string>& h, const std::string& f) {
        auto t = std::make_unique<weapon_data_base>();
        if (read_weapon_data_base(*t, f) && t->count == 1) MapColumns(t->rows[0], h, {{0, 6, 0}}, columns.weapon);
    });
    probe("US_VEHICLE.TXT", 3, p0, [&](const std::vector<std::string>& h, const std::string& f) {
        auto t = std::make_unique<vehicle_data_base>();
        if (read_vehicle_data_base(*t, f) && t->count == 1)
            MapColumns(t->rows[0], h, {{0, 6, 0}, {11, 23, VehicleTextAt}}, columns.vehicle);
    });
    probe("US_GROUPS.TXT", 3, p0, [&](const std::vector<std::string>& h, const std::string& f) {
        auto t = std::make_unique<group_data_base>();
        if (read_group_data_base(*t, f) && t->count == 1)
            MapColumns(t->rows[0], h, {{0, 12, 0}, {40, 164, GroupDescriptionAt}}, columns.group);
    });
    probe("3d_elements.txt", 4, p0, [&](const std::vector<std::string>& h, const std::string& f) {
        if (read_elements_data_base(f) && ElementCount == 1)
            MapColumns(elements_data_base[0], h, {{0, 6, 0}}, columns.element);
        ElementCount = 0;
    });
    for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
        if (entry.path().extension() != ".azz") continue;
        // Animation id 0 is taken for the probe and put back afterwards.
        const AnimRecord kept = Anim_data_base[0];
        const bool keptRead = AnimRecordRead[0];
        const std::string name = entry.path().filename().string();
        probe(name.c_str(), 0, "0", [&](const std::vector<std::string>& h, const std::string& f) {
            if (read_anim_data_base(f)) MapColumns(Anim_data_base[0], h, {}, columns.anim);
        });
        Anim_data_base[0] = kept;
        AnimRecordRead[0] = keptRead;
        break;
    }
    std::filesystem::remove_all(scratch, ec);
    ::setenv("QOVA_INSTALL_PATH", install.c_str(), 1);
    win::ClearPathCache();
    return columns;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || std::string(argv[1]) != "dump") {
        std::printf("usage: qova-db dump [INSTALL_DIR]\n");
        return tool::kBadUsage;
    }
    const std::string install = argc == 3 ? tool::Absolute(argv[2]) : std::filesystem::current_path().string();
    if (!tool::CheckInputFolder(kTool, install)) return tool::kBadInput;
    win::SetMessageBoxesOnScreen(false);
    // Every box is also logged to standard error; the tool reports only the
    // first, in one line, so the log is silenced while loading.
    std::fflush(stderr);
    const int savedStderr = ::dup(2);
    const int devNull = ::open("/dev/null", O_WRONLY);
    if (devNull >= 0) ::dup2(devNull, 2);
    TableColumns columns;
    {
        win::MessageBoxCapture probeBoxes;
        win::DebugOutputCapture probeNotes;
        columns = ProbeColumns(install);
    }
    win::MessageBoxCapture boxes;
    win::DebugOutputCapture notes;
    // Relative game paths resolve from the installation folder.
    load_data_bases();
    std::fflush(stderr);
    if (savedStderr >= 0) ::dup2(savedStderr, 2);
    if (devNull >= 0) ::close(devNull);
    if (savedStderr >= 0) ::close(savedStderr);
    if (!boxes.Boxes().empty()) return tool::Fail(kTool, install, boxes.Boxes().front().text);
    // A missing tuning file shows no box; the parser only notes it.
    const std::string& text = notes.Text();
    if (size_t at = text.find("Could not open file "); at != std::string::npos)
        return tool::Fail(kTool, install, text.substr(at, text.find('\n', at) - at));
    Dump(columns);
    free_data_base_tables();
    return 0;
}
