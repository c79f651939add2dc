// Soldier names drawn from the per-nation names files; each line of a file
// is handed out once per run where the used-names table can mark it.
#include <algorithm>
#include <memory>

#include "battlefield/data_base.h"
#include "battlefield/data_base_reader.h"
#include "core/pending_platform.h"

namespace {

// Bit n of byte k: line k of the names file of nationality n was handed out.
unsigned char g_usedNames[1000];

const char* names_file(int nationality) {
    switch (nationality) {
        case 0: return "usnames.txt";
        case 1: return "brnames.txt";
        case 2: return "cdnames.txt";
        case 3: return "frnames.txt";
        default: return "genames.txt";
    }
}

void set_name(char* out, const char* name) {
    std::memset(out, 0, SoldierNameChars + 1);
    std::memcpy(out, name, std::min<size_t>(std::strlen(name), SoldierNameChars));
}

}  // namespace

void reset_used_soldier_names() { std::memset(g_usedNames, 0, sizeof g_usedNames); }

void pick_soldier_name(int nationality, char* out) {
    set_name(out, "Unknown");
    // The code becomes a shift below; nothing outside 0-31 may reach it.
    if (nationality < 0 || nationality > 31) return;
    std::string path;
    FILE* file = open_data_base_file(names_file(nationality), path);
    if (!file) return;
    std::string line;
    read_data_base_line(file, line);
    const int n = data_base_atoi(line.c_str());
    if (n >= 1) {
        const unsigned bit = 1u << nationality;  // codes of 8 and more mark nothing
        unsigned k = pending::DrawKitRand() % static_cast<unsigned>(n) + 1;
        if (k < 1000) {
            if (g_usedNames[k] & bit) k = pending::DrawKitRand() % static_cast<unsigned>(n) + 1;
            if (k < 1000) g_usedNames[k] = static_cast<unsigned char>(g_usedNames[k] | bit);
        }
        line.clear();
        for (unsigned i = 0; i < k; ++i) {
            if (!read_data_base_line(file, line)) {
                line.clear();  // past the end: no name, and no point reading on
                break;
            }
            if (!line.empty() && (line[0] == '\n' || (line[0] == '\r' && line.size() > 1 && line[1] == '\n'))) break;
        }
        auto fields = std::make_unique<DataBaseFields>();
        if (split_data_base_row(line.c_str(), *fields) > 0) set_name(out, fields->text(0));
    }
    std::fclose(file);
}
