// File and data-file helpers: retrying open and write, line reading and
// counting, file names.
#include "core/file_helpers.h"

#include "win/message_box.h"
#include "win/paths.h"

namespace {

// Wraps the C file calls for the loaders: opening and writing with up to three tries, reading and
// counting lines, and splitting paths. Opens go through g_open when a test has set it and
// otherwise through win::FOpen; passing null to SetFileOpenForTest brings the normal open back.
// Callers close the files they get.
FileOpenFunction g_open = nullptr;

FILE* open_game_file(std::string_view path, const char* mode) {
    return g_open ? g_open(path, mode) : win::FOpen(path, mode);
}

}  // namespace

void show_data_error(std::string_view text) { win::ShowErrorBox(text); }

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
    // fgets keeps the line feed, so an empty line returns 1 and 0 is left to mean the end or an
    // error.
    return static_cast<int>(std::char_traits<char>::length(buffer));
}

int count_data_lines(FILE* file) {
    // Static, so the 10,000 bytes stay off the stack; calls share it and must not overlap.
    static char line[10000];
    for (int i = 0; i < 3; ++i) read_text_line(line, sizeof line, file);
    int count = 0;
    while (read_text_line(line, sizeof line, file) > 0) ++count;
    // The seek also clears the end-of-file mark, so the caller can read the file again.
    std::fseek(file, 0, SEEK_SET);
    return count;
}

void GetFileName(std::string_view path, std::string& result) {
    size_t cut = path.find_last_of("\\/");
    // The new string is complete before result changes, so path may be a view of result itself. A
    // path ending in a separator gives an empty name.
    result = cut == std::string_view::npos ? std::string(path) : std::string(path.substr(cut + 1));
}

void StripExtension(std::string_view path, std::string& result) {
    size_t dot = path.rfind('.');
    result = std::string(dot == std::string_view::npos ? path : path.substr(0, dot));
}

void GetFileName(const QV_Util::String& path, QV_Util::String& result) {
    const std::u16string& text = path.Text();
    size_t cut = text.find_last_of(u"\\/");
    result = QV_Util::String(cut == std::u16string::npos ? text : text.substr(cut + 1));
}

void StripExtension(const QV_Util::String& path, QV_Util::String& result) {
    const std::u16string& text = path.Text();
    size_t dot = text.rfind(u'.');
    result = QV_Util::String(dot == std::u16string::npos ? text : text.substr(0, dot));
}
