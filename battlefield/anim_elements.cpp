// Animation records (the ".azz" files and the id-to-record table) and the
// terrain-element table ("3d_elements.txt").
#include <algorithm>
#include <cctype>
#include <memory>

#include "battlefield/data_base.h"
#include "battlefield/data_base_reader.h"
#include "core/file_helpers.h"
#include "win/paths.h"

namespace {

// Base record of each block of 500 animation ids; blocks 0-15 are ids
// 0-7,999, blocks 16-24 ids 16,000-20,499.
constexpr int AnimBlockBase[25] = {0,   500, 500, 1500, 0,   500, 500, 500, 4000, 500, 0, 500, 500,
                                   500, 500, 500, 500,  500, 500, 500, 0,   0,   0,    0,   0};

}  // namespace

// Rows are the block's base plus the offset within the block: id 2100 is offset 100 of block 4,
// whose base is 0, so it gets row 100. Ids 8000 to 15999 lie in no block and keep row 0. Run this
// before loading, because read_anim_data_base points each id it reads at its own row and a later
// call here would undo that.
void init_anim_row_table() {
    for (int32_t& row : AnimRowTable) row = 0;
    for (int b = 0; b < 25; ++b) {
        const int first = b < 16 ? b * 500 : 16000 + (b - 16) * 500;
        // Offset 0 shares the row of offset 1: id 2000 gets row 1, just as id 2001 does.
        for (int i = 0; i < 500; ++i) AnimRowTable[first + i] = AnimBlockBase[b] + (i == 0 ? 1 : i);
    }
}

void load_anim_data_bases() {
    // Sorted names, so later files overwrite earlier ones alike everywhere.
    for (const std::string& name : win::FindFiles("Data\\base\\*.azz")) read_anim_data_base(name);
}

// False means only that the file could not be opened; rows that do not fit are skipped. A repeated
// id overwrites the earlier record.
bool read_anim_data_base(std::string_view fileName) {
    std::string path;
    FILE* file = open_data_base_file(fileName, path);
    if (!file) return false;
    DataBaseFields* fields = &fresh_data_base_fields();
    std::string line;
    while (read_data_base_line(file, line)) {
        if (split_data_base_row(line.c_str(), *fields) == 0) continue;
        if (std::isalpha(static_cast<unsigned char>(fields->text(0)[0]))) continue;  // heading or note
        const int id = fields->as_int(0);
        if (id < 0 || id >= MaxAnimRecords) continue;  // outside the table
        AnimRecord& r = Anim_data_base[id];
        r[0] = id;
        // The id now has a record of its own, so it stops borrowing its block's row.
        AnimRowTable[id] = id;
        AnimRecordRead[id] = true;
        r[1] = fields->as_int(1);
        r[2] = fields->as_int(2);
        r.set_real(3, fields->as_real(3));
        r[5] = fields->as_int(4);
        const long long n = fields->as_int(5);
        // The next animation is stored as an offset, not as a full id. For most ids 1234 becomes
        // 234 and 1500 becomes 1; for ids 8001 to 16000 the cycle is 30, so 8045 becomes 15. The
        // -1 for no successor has to bypass the remainder.
        if (n == -1)
            r[7] = -1;
        else if (id >= 8001 && id <= 16000)
            r[7] = static_cast<int32_t>((n - 8000) % 30);
        else
            r[7] = n % 500 == 0 ? 1 : static_cast<int32_t>(n % 500);
        r[4] = fields->as_int(6);
        r[8] = fields->as_int(7);
        r[6] = fields->as_int(8);
        r[9] = fields->as_int(9);
    }
    std::fclose(file);
    return true;
}

// Any negative slot 7 reads as no successor.
int anim_next_animation(const AnimRecord& record) { return record[7] < 0 ? -1 : record[7]; }

bool load_elements_table() { return read_elements_data_base("3d_elements.txt"); }

bool ElementIsBuildingFloor(int element) {
    constexpr int32_t kBuildingFloor = 8;
    // The flag is bit 3, which the loader below takes from column 31.
    return elements_data_base && element >= 0 && element < MaxElements &&
           (elements_data_base[element][ElementFlagsColumn] & kBuildingFloor) != 0;
}

bool read_elements_data_base(std::string_view fileName) {
    std::string path;
    FILE* file = open_data_base_file(fileName, path);
    if (!file) return false;
    DataBaseFields* fields = &fresh_data_base_fields();
    std::string line;
    // The first line carries the version and the next three are skipped. A version other than 0 is
    // reported, but loading goes on.
    read_data_base_line(file, line);
    const int version = split_data_base_row(line.c_str(), *fields) > 0 ? fields->as_int(0) : 0;
    for (int i = 0; i < 3; ++i) read_data_base_line(file, line);
    if (version != 0) show_data_error("Wrong version of elements_data_base " + path);
    // An element's number is its row order in the file, so moving a row renumbers the elements
    // after it.
    ElementCount = 0;
    while (read_data_base_line(file, line)) {
        if (split_data_base_row(line.c_str(), *fields) == 0) continue;
        if (ElementCount >= MaxElements) continue;  // past the table
        ElementRecord& r = elements_data_base[ElementCount++];
        // 24 bytes without a terminator for a long name; position 6 stays 0.
        std::memset(&r[0], 0, 24);
        const char* name = fields->text(0);
        std::memcpy(&r[0], name, std::min<size_t>(std::strlen(name), ElementNameChars));
        r[6] = 0;
        // Columns 15 and 16 are flag bits rather than slots, so the distance from slot to column
        // drops from 6 to 4 at slot 21.
        for (int p = 7; p <= 20; ++p) r[p] = fields->as_int(p - 6);
        for (int p = 21; p <= 33; ++p) r[p] = fields->as_int(p - 4);
        int flags = (fields->as_int(15) & 1) | (fields->as_int(16) & 1) << 1;
        // Columns 30 to 46 become bits 2 to 18; only the lowest bit of each value counts.
        for (int k = 2; k <= 18; ++k) flags |= (fields->as_int(k + 28) & 1) << k;
        r[ElementFlagsColumn] = flags;
        for (int p = 35; p <= 39; ++p) r[p] = fields->as_int(p + 12);
        // Slot 40 has no column in the file and starts from this value on each load.
        r.set_real(40, -1000.0f);
    }
    std::fclose(file);
    return true;
}
