# tezo_add_mod_fixture(NAME name SOURCES <.c/.S files>
#   [VRAM address] [CFLAGS ...]
#   [EXPORTS func ...] [IMPORTS dep:name ...] [EVENTS name ...] [CALLBACKS dep:event:func ...]
#   [REPLACES func:section_rom:vram[:force] ...] [HOOKS func:section_rom:vram[:return] ...]
#   [BASE name:section_rom:offset ...])
#
# Builds a test mod from MIPS sources with the Debian cross compiler at build time: the sources
# are compiled as the console's code is, linked into one section at VRAM (default 0x80800000),
# and the fixture tool writes mod_syms.bin, mod_binary.bin and mod_funcs.txt (index, vram, size
# and ELF name of each function) into ${CMAKE_CURRENT_BINARY_DIR}/mod_fixtures/<name>/.
# Names given to IMPORTS, EVENTS and BASE are left undefined in the sources; calls to them
# become import, event and base-program relocations. Sets <name>_MOD_DIR in the caller's scope
# and defines the target mod_fixture_<name>; a test that reads the files depends on it.
find_program(TEZO_MIPS_GCC mips-linux-gnu-gcc)
find_program(TEZO_MIPS_LD mips-linux-gnu-ld)
set(TEZO_MIPS_CFLAGS -O2 -march=vr4300 -mabi=32 -mno-abicalls -fno-pic -G0 -mfp32
    -mno-check-zero-division -ffreestanding -fno-builtin -Wall -Wextra)

function(tezo_add_mod_fixture)
  cmake_parse_arguments(M "" "NAME;VRAM"
    "SOURCES;CFLAGS;EXPORTS;IMPORTS;EVENTS;CALLBACKS;REPLACES;HOOKS;BASE" ${ARGN})
  if(NOT TEZO_MIPS_GCC OR NOT TEZO_MIPS_LD)
    message(FATAL_ERROR "mips-linux-gnu-gcc and mips-linux-gnu-ld are needed for the test mods; run scripts/setup")
  endif()
  if(NOT M_VRAM)
    set(M_VRAM 0x80800000)
  endif()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/mod_fixtures/${M_NAME})
  set(objects "")
  foreach(source ${M_SOURCES})
    get_filename_component(abs ${source} ABSOLUTE)
    get_filename_component(stem ${source} NAME)
    set(object ${dir}/obj/${stem}.o)
    add_custom_command(OUTPUT ${object}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/obj
      COMMAND ${TEZO_MIPS_GCC} ${TEZO_MIPS_CFLAGS} ${M_CFLAGS} -MMD -MF ${object}.d -c ${abs} -o ${object}
      DEPENDS ${abs}
      DEPFILE ${object}.d
      COMMENT "Compiling MIPS ${stem} for the test mod ${M_NAME}"
      VERBATIM)
    list(APPEND objects ${object})
  endforeach()

  set(tool_args "")
  set(defsyms "")
  set(external 0)
  foreach(kind EXPORTS IMPORTS EVENTS CALLBACKS REPLACES HOOKS BASE)
    string(TOLOWER ${kind} option)
    string(REGEX REPLACE "s$" "" option ${option})
    if(kind STREQUAL "REPLACES")
      set(option replace)
    elseif(kind STREQUAL "BASE")
      set(option base)
    endif()
    foreach(value ${M_${kind}})
      list(APPEND tool_args --${option} ${value})
      # Each undefined name gets an address of its own past the mod, inside the jump range.
      set(symbol "")
      if(kind STREQUAL "IMPORTS")
        string(REGEX REPLACE "^[^:]*:" "" symbol ${value})
      elseif(kind STREQUAL "EVENTS")
        set(symbol ${value})
      elseif(kind STREQUAL "BASE")
        string(REGEX REPLACE ":.*$" "" symbol ${value})
      endif()
      if(symbol)
        math(EXPR address "0x8F000000 + 16 * ${external}" OUTPUT_FORMAT HEXADECIMAL)
        list(APPEND defsyms --defsym=${symbol}=${address})
        math(EXPR external "${external} + 1")
      endif()
    endforeach()
  endforeach()

  set(script ${dir}/mod.ld)
  file(WRITE ${script}.in "ENTRY(__mod_start)
SECTIONS {
  . = ${M_VRAM};
  __mod_start = .;
  .mod : { *(.text .text.*) *(.rodata .rodata.*) *(.data .data.*) *(.sdata .sdata.*) *(.lit4) *(.lit8) }
  .mod_bss (NOLOAD) : { *(.bss .bss.*) *(.sbss .sbss.*) *(COMMON) *(.scommon) }
  /DISCARD/ : { *(.reginfo) *(.MIPS.abiflags) *(.pdr) *(.comment) *(.gnu.attributes) *(.mdebug.*) *(.note.*) *(.eh_frame) }
}
")
  configure_file(${script}.in ${script} COPYONLY)
  add_custom_command(
    OUTPUT ${dir}/mod.elf ${dir}/mod_syms.bin ${dir}/mod_binary.bin ${dir}/mod_funcs.txt
    COMMAND ${TEZO_MIPS_LD} -T ${script} --emit-relocs ${defsyms} -o ${dir}/mod.elf ${objects}
    COMMAND $<TARGET_FILE:v64ezadid_mod_fixture_tool> ${dir}/mod.elf ${dir} ${tool_args}
    DEPENDS ${objects} ${script} v64ezadid_mod_fixture_tool
    COMMENT "Writing the test mod ${M_NAME}"
    VERBATIM)
  add_custom_target(mod_fixture_${M_NAME} DEPENDS ${dir}/mod_syms.bin ${dir}/mod_binary.bin)
  set(${M_NAME}_MOD_DIR ${dir} PARENT_SCOPE)
endfunction()

# tezo_add_mod_fixture_library(NAME name [BASE_SECTIONS rom:index ...]): the C text of a test mod made by
# tezo_add_mod_fixture (same name and folder), compiled as C into the shared library an
# offline-compiled mod ships: ${dir}/mod.c and ${dir}/mod.so, target mod_library_<name>.
# BASE_SECTIONS maps the ROM addresses of the mod's BASE references to base section indices.
# Sets <name>_MOD_LIBRARY to the library's path in the caller's scope.
function(tezo_add_mod_fixture_library)
  cmake_parse_arguments(L "" "NAME" "BASE_SECTIONS" ${ARGN})
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/mod_fixtures/${L_NAME})
  add_custom_command(OUTPUT ${dir}/mod.c
    COMMAND $<TARGET_FILE:v64ezadid_mod_ctext_tool> ${dir}/mod_syms.bin ${dir}/mod_binary.bin ${dir}/mod.c
            ${L_BASE_SECTIONS}
    DEPENDS ${dir}/mod_syms.bin ${dir}/mod_binary.bin v64ezadid_mod_ctext_tool
    COMMENT "Writing the C text of the test mod ${L_NAME}"
    VERBATIM)
  add_library(mod_library_${L_NAME} MODULE ${dir}/mod.c)
  set_source_files_properties(${dir}/mod.c PROPERTIES LANGUAGE C GENERATED ON)
  # The text jumps over declarations and leaves scratch variables unused: no warnings.
  target_compile_options(mod_library_${L_NAME} PRIVATE -w -frounding-math -fno-strict-aliasing -ffp-contract=off)
  target_link_libraries(mod_library_${L_NAME} PRIVATE v64ezadid_c_header m)
  set_target_properties(mod_library_${L_NAME} PROPERTIES
    PREFIX "" OUTPUT_NAME mod LIBRARY_OUTPUT_DIRECTORY ${dir} C_VISIBILITY_PRESET hidden)
  set(${L_NAME}_MOD_LIBRARY ${dir}/mod.so PARENT_SCOPE)
endfunction()
