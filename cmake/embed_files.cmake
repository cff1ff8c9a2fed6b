# Writes a C++ source that carries files inside a program: a table of
# kalv::pack::EmbeddedFile {name, bytes} returned by the function FUNCTION (declared
# in HEADER). Run with OUT, HEADER, FUNCTION and FILES, a list of NAME=PATH
# entries (NAME is what the program calls the file). The source is written
# to a temporary file and renamed, so a failed run leaves no half-written
# source behind.
set(body "")
set(table "")
set(index 0)
foreach(entry ${FILES})
  string(FIND "${entry}" "=" eq)
  string(SUBSTRING "${entry}" 0 ${eq} name)
  math(EXPR from "${eq} + 1")
  string(SUBSTRING "${entry}" ${from} -1 path)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" digits)
  if(digits EQUAL 0)
    message(FATAL_ERROR "${path} is empty")
  endif()
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Lines of 24 bytes, so the source stays readable in an editor.
  string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
  string(APPEND body "const unsigned char kFile${index}[${size}] = {\n${bytes}\n};\n")
  string(APPEND table "    {\"${name}\", {kFile${index}, ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUT}.tmp" "// Made by cmake/embed_files.cmake; do not edit.
#include \"${HEADER}\"

namespace kalv::pack {
namespace {

${body}
const EmbeddedFile kFiles[] = {
${table}};

}  // namespace

std::span<const EmbeddedFile> ${FUNCTION}() { return kFiles; }

}  // namespace kalv::pack
")
file(RENAME "${OUT}.tmp" "${OUT}")
