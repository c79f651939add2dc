// Soldier names drawn from the per-nation names files; each line of a file
// is handed out once per run where the used-names table can mark it.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battlefield/data_base.h"
#include "battlefield/data_base_reader.h"
#include "core/random.h"
#include "win/paths.h"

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

// A names file's lines as read_data_base_line gives them, kept while the
// file stays as it was read: a battle's build names every man, and each
// name is a walk down the file.
struct kept_names {
    win::FileStamp stamp;
    std::vector<std::string> lines;
};

// Null when the file cannot be opened (the opener says so).
const std::vector<std::string>* names_lines(const char* file_name) {
    static std::map<std::string, kept_names> kept;
    win::FileStamp stamp;
    const bool stamped = win::StampOfFile(std::string(DataBaseFolder) + file_name, stamp);
    auto it = kept.find(file_name);
    if (stamped && it != kept.end() && it->second.stamp == stamp) return &it->second.lines;
    std::string path;
    FILE* file = open_data_base_file(file_name, path);
    if (!file) return nullptr;
    kept_names read{stamp, {}};
    std::string line;
    while (read_data_base_line(file, line)) read.lines.push_back(line);
    std::fclose(file);
    if (!stamped) {
        static std::vector<std::string> unkept;
        unkept = std::move(read.lines);
        return &unkept;
    }
    return &(kept[file_name] = std::move(read)).lines;
}

}  // namespace

void reset_used_soldier_names() { std::memset(g_usedNames, 0, sizeof g_usedNames); }

void pick_soldier_name(int nationality, char* out) {
    set_name(out, "Unknown");
    const std::vector<std::string>* lines = names_lines(names_file(nationality));
    if (!lines) return;
    const int n = lines->empty() ? 0 : data_base_atoi((*lines)[0].c_str());
    if (n >= 1) {
        // A byte has a bit for the codes 0-7 only: any other code marks nothing.
        const unsigned bit = nationality >= 0 && nationality < 8 ? 1u << nationality : 0u;
        unsigned k = DrawKitRand() % static_cast<unsigned>(n) + 1;
        if (k < 1000) {
            if (g_usedNames[k] & bit) k = DrawKitRand() % static_cast<unsigned>(n) + 1;
            if (k < 1000) g_usedNames[k] = static_cast<unsigned char>(g_usedNames[k] | bit);
        }
        const std::string* line = nullptr;
        for (unsigned i = 1; i <= k; ++i) {
            if (i >= lines->size()) {
                line = nullptr;  // past the end: no name
                break;
            }
            line = &(*lines)[i];
            const std::string& l = *line;
            if (!l.empty() && (l[0] == '\n' || (l[0] == '\r' && l.size() > 1 && l[1] == '\n'))) break;
        }
        // Only the first field names the man: no other field is cleared.
        static DataBaseFields fields;
        if (line && split_data_base_row(line->c_str(), fields) > 0) set_name(out, fields.text(0));
    }
}
