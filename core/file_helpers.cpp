// File and data-file helpers: retrying open and write, line reading and
// counting, file names, random ordering.
#include "core/file_helpers.h"

#include "core/pending_platform.h"

namespace {

DataErrorSink g_errorSink = nullptr;
FileOpenFunction g_open = nullptr;
int g_order[RandomOrderCapacity];

FILE* open_game_file(std::string_view path, const char* mode) {
    return g_open ? g_open(path, mode) : pending::FOpen(path, mode);
}

}  // namespace

void show_data_error(std::string_view text) {
    if (g_errorSink)
        g_errorSink(text);
    else
        pending::ErrorBox(text);
}

void SetDataErrorSink(DataErrorSink sink) { g_errorSink = sink; }
void SetFileOpenForTest(FileOpenFunction open) { g_open = open; }

FILE* open_file_retry(std::string_view path, const char* mode) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (FILE* f = open_game_file(path, mode)) return f;
    }
    // Formatted into a string, not a fixed buffer: paths come from files.
    show_data_error("Unable to open " + std::string(path));
    return nullptr;
}

size_t write_file_retry(const void* buffer, size_t elementSize, size_t count, FILE* file) {
    size_t written = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        written = std::fwrite(buffer, elementSize, count, file);
        if (written == count) break;
    }
    return written;
}

long get_file_length(FILE* file) {
    std::fseek(file, 0, SEEK_END);
    long length = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    return length;
}

int read_text_line(char* buffer, int bufferSize, FILE* file) {
    if (bufferSize <= 0) return 0;
    if (!std::fgets(buffer, bufferSize, file)) {
        buffer[0] = 0;
        return 0;
    }
    return static_cast<int>(std::char_traits<char>::length(buffer));
}

int count_data_lines(FILE* file) {
    static char line[10000];
    for (int i = 0; i < 3; ++i) read_text_line(line, sizeof line, file);
    int count = 0;
    while (read_text_line(line, sizeof line, file) > 0) ++count;
    std::fseek(file, 0, SEEK_SET);
    return count;
}

void GetFileName(std::string_view path, std::string& result) {
    size_t cut = path.find_last_of("\\/");
    result = cut == std::string_view::npos ? std::string(path) : std::string(path.substr(cut + 1));
}

void StripExtension(std::string_view path, std::string& result) {
    size_t dot = path.rfind('.');
    result = std::string(dot == std::string_view::npos ? path : path.substr(0, dot));
}

const int* make_random_order(int n) {
    if (n <= 0 || n > RandomOrderCapacity) return g_order;
    int work[RandomOrderCapacity];
    for (int i = 0; i < n; ++i) work[i] = i;
    for (int out = 0; out < n; ++out) {
        for (;;) {
            int pick = pending::DrawCrtRand() % n;
            if (work[pick] == -1) continue;
            g_order[out] = work[pick];
            work[pick] = -1;
            break;
        }
    }
    return g_order;
}
