# Turns every file of the interface's build folder into one C++ source holding a table of assets.
# Uses the placeholder page when the interface has not been built. Rewrites OUT only on change, so
# an unchanged interface does not recompile.
#   cmake -DDIST=<ui/dist> -DFALLBACK=<shell/placeholder> -DOUT=<file.cpp> -P embed_assets.cmake
if(EXISTS "${DIST}/index.html")
  set(root "${DIST}")
else()
  set(root "${FALLBACK}")
endif()
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${root}" "${root}/*")
list(SORT files)

set(arrays "")
set(entries "")
set(i 0)
foreach(rel IN LISTS files)
  file(READ "${root}/${rel}" hex HEX)
  string(LENGTH "${hex}" hexlen)
  math(EXPR size "${hexlen} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # A trailing zero keeps empty files legal; it is not part of the content.
  string(APPEND arrays "const unsigned char a${i}[] = {${bytes}0};\n")
  string(APPEND entries "    {\"${rel}\", {reinterpret_cast<const char*>(a${i}), ${size}}},\n")
  math(EXPR i "${i} + 1")
endforeach()

set(source "// Generated from ${root}; do not edit.\n#include \"shell/assets.hpp\"\n\nnamespace vm::shell {\nnamespace {\n${arrays}\nconst Asset kAssets[] = {\n${entries}};\n} // namespace\n\nstd::span<const Asset> embedded_assets() { return kAssets; }\n\n} // namespace vm::shell\n")
file(WRITE "${OUT}.tmp" "${source}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
