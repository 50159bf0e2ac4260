# Writes INPUT as a C++ byte array NAME with its size NAME_size into OUTPUT.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){32})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated from ${INPUT}\n#pragma once\n#include <cstddef>\n#include <cstdint>\n"
  "alignas(4) inline constexpr uint8_t ${NAME}[] = {\n    ${bytes}\n};\n"
  "inline constexpr size_t ${NAME}_size = ${size};\n")
