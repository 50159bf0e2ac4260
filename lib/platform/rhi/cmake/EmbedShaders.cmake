# rhi_embed_shaders(TARGET <target> HEADER <name.h> [INCLUDE_DIRS dirs...] SHADERS <entry>...)
# Each entry is "Name|source|stage|defines" (defines separated by ','; stage is vert, frag or comp).
# Compiles every source with glslangValidator to SPIR-V 1.0 with the entry point VSMain, PSMain
# or CSMain, and writes one header per module plus <name.h> that includes them all, in the
# build directory. Each module becomes `NameBlobSPIRV` (bytes) and `NameBlobSPIRV_size`.
find_program(RHI_GLSLANG glslangValidator REQUIRED)
set(RHI_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedBinary.cmake)

function(rhi_embed_shaders)
  cmake_parse_arguments(E "" "TARGET;HEADER" "SHADERS;INCLUDE_DIRS;DEPENDS" ${ARGN})
  set(outDir ${CMAKE_CURRENT_BINARY_DIR}/shaders_${E_TARGET})
  file(MAKE_DIRECTORY ${outDir})
  set(headers)
  set(includeFlags)
  foreach(dir ${E_INCLUDE_DIRS})
    list(APPEND includeFlags -I${dir})
  endforeach()
  set(umbrella "// Generated: embedded SPIR-V modules.\n#pragma once\n")
  foreach(entry ${E_SHADERS})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 name)
    list(GET parts 1 source)
    list(GET parts 2 stage)
    list(LENGTH parts partCount)
    set(defineFlags)
    if(partCount GREATER 3)
      list(GET parts 3 defines)
      string(REPLACE "," ";" defineList "${defines}")
      foreach(d ${defineList})
        list(APPEND defineFlags -D${d})
      endforeach()
    endif()
    if(stage STREQUAL "vert")
      set(entry VSMain)
    elseif(stage STREQUAL "frag")
      set(entry PSMain)
    else()
      set(entry CSMain)
    endif()
    get_filename_component(sourcePath ${source} ABSOLUTE)
    set(spv ${outDir}/${name}.spv)
    set(hdr ${outDir}/${name}.h)
    add_custom_command(OUTPUT ${hdr}
      COMMAND ${RHI_GLSLANG} -V --target-env vulkan1.0 -S ${stage} -e ${entry} --source-entrypoint main
              ${includeFlags} ${defineFlags} -o ${spv} ${sourcePath}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${spv} -DOUTPUT=${hdr} -DNAME=${name}BlobSPIRV -P ${RHI_EMBED_SCRIPT}
      DEPENDS ${sourcePath} ${E_DEPENDS} ${RHI_EMBED_SCRIPT}
      COMMENT "Compiling shader ${name}"
      VERBATIM)
    list(APPEND headers ${hdr})
    string(APPEND umbrella "#include \"${name}.h\"\n")
  endforeach()
  file(CONFIGURE OUTPUT ${outDir}/${E_HEADER} CONTENT "${umbrella}")
  add_custom_target(${E_TARGET}_shaders DEPENDS ${headers})
  add_dependencies(${E_TARGET} ${E_TARGET}_shaders)
  target_include_directories(${E_TARGET} PRIVATE ${outDir})
endfunction()
