# Embeds the string-table sources (UTF-8 text files) into a C++ source as
# byte arrays; the win layer parses them on first use.
# Run as: cmake -DSOURCE_DIR=<folder of *.txt> -DOUTPUT=<file.cpp> -P EmbedStrings.cmake
file(GLOB inputs ${SOURCE_DIR}/*.txt)
list(SORT inputs)
set(body "")
set(table "")
set(index 0)
foreach(f ${inputs})
  get_filename_component(name ${f} NAME)
  file(READ ${f} hex HEX)
  string(LENGTH "${hex}" hexlen)
  math(EXPR size "${hexlen} / 2")
  # 32 bytes a line.
  set(bytes "")
  set(pos 0)
  while(pos LESS hexlen)
    string(SUBSTRING "${hex}" ${pos} 64 chunk)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," chunk "${chunk}")
    string(APPEND bytes "${chunk}\n    ")
    math(EXPR pos "${pos} + 64")
  endwhile()
  string(APPEND body "const unsigned char kSource${index}[] = {\n    ${bytes}0};\n")
  string(APPEND table "    {\"${name}\", kSource${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
set(content "// Generated from data/strings at build time; do not edit.
#include \"win/string_table.h\"

namespace win {
namespace {
${body}}  // namespace

const StringTableSource kStringTableSources[] = {
${table}    {nullptr, nullptr, 0},
};
const int kStringTableSourceCount = ${index};

}  // namespace win
")
file(WRITE ${OUTPUT} "${content}")
