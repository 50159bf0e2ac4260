# The test mods of the mod-loading scenarios: MIPS C built at build time into each mod's symbol
# file and code image, and their C text into the offline library shipped beside the container
# (cmake/TezoModFixture.cmake); plus the native library mod "x" lists, and a copy of it with an
# API version the runtime does not know.
# The harness code section's section index (harness::code_section_index).
set(HARNESS_CODE_SECTION_INDEX 2)
tezo_add_mod_fixture(NAME harness_x SOURCES mods/offline_x.c
  IMPORTS *:recomp_get_config_u32 *:recomp_alloc *:recomp_free .:x_helper_mix
  EVENTS x_value_ready
  BASE HarnessTwice:0x1000:0x200 HarnessWord:0x1000:0x800
  REPLACES x_replacement:0x1000:0x80000500)
tezo_add_mod_fixture_library(NAME harness_x BASE_SECTIONS 0x1000:${HARNESS_CODE_SECTION_INDEX})
tezo_add_mod_fixture(NAME harness_y SOURCES mods/offline_y.c
  CALLBACKS x:x_value_ready:y_on_x_value)
tezo_add_mod_fixture_library(NAME harness_y)

foreach(version 1 2)
  add_library(harness_native_helper_v${version} MODULE mods/native_helper.cpp)
  target_link_libraries(harness_native_helper_v${version} PRIVATE recomp_abi)
  target_compile_definitions(harness_native_helper_v${version} PRIVATE NATIVE_API_VERSION=${version})
  tezo_component(harness_native_helper_v${version})
endforeach()

add_dependencies(tezo-harness mod_fixture_harness_x mod_library_harness_x mod_fixture_harness_y mod_library_harness_y
  harness_native_helper_v1 harness_native_helper_v2)
target_compile_definitions(tezo-harness PRIVATE
  HARNESS_MOD_X_DIR="${harness_x_MOD_DIR}" HARNESS_MOD_X_LIBRARY="${harness_x_MOD_LIBRARY}"
  HARNESS_MOD_Y_DIR="${harness_y_MOD_DIR}" HARNESS_MOD_Y_LIBRARY="${harness_y_MOD_LIBRARY}"
  HARNESS_NATIVE_HELPER="$<TARGET_FILE:harness_native_helper_v1>"
  HARNESS_NATIVE_HELPER_V2="$<TARGET_FILE:harness_native_helper_v2>"
  HARNESS_MOD_BASE_SECTION_INDEX=${HARNESS_CODE_SECTION_INDEX})
