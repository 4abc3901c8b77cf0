# Cross-compilation of the board's code (the loader and the stand-in kernel) with clang and ld.lld
# for little-endian MIPS32 Release 2, inside the same configure as the host code.
# VORN_CLANG and VORN_LD_LLD come from VornDependencies.cmake.

set(VORN_TARGET_FLAGS
  --target=mipsel-unknown-none-elf -march=mips32r2 -mno-abicalls -fno-pic -G0
  -Os -ffreestanding -fno-builtin -nostdlib -nostdlibinc
  -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-asynchronous-unwind-tables -fno-unwind-tables
  -fno-stack-protector -fomit-frame-pointer -ffunction-sections -fdata-sections -mno-check-zero-division
  -Wall -Wextra -Werror)
set(VORN_TARGET_CXX_FLAGS -std=c++20 -fno-use-cxa-atexit)

# vorn_target_objects(OUT_VAR SOURCES... [INCLUDES dirs...] [DEFINES defs...])
# Compiles each source (.cpp or .S) for the board; OUT_VAR receives the object paths. A source's
# VORN_TARGET_FLAGS property adds flags of its own after the common ones.
function(vorn_target_objects out_var)
  cmake_parse_arguments(ARG "" "" "SOURCES;INCLUDES;DEFINES" ${ARGN})
  set(objects)
  set(include_flags -I${PROJECT_SOURCE_DIR}/loader)
  foreach(dir IN LISTS ARG_INCLUDES)
    list(APPEND include_flags -I${dir})
  endforeach()
  set(define_flags)
  foreach(def IN LISTS ARG_DEFINES)
    list(APPEND define_flags -D${def})
  endforeach()
  foreach(src IN LISTS ARG_SOURCES)
    get_filename_component(abs ${src} ABSOLUTE)
    get_filename_component(name ${src} NAME)
    set(obj ${CMAKE_CURRENT_BINARY_DIR}/target/${name}.o)
    set(lang_flags)
    if(name MATCHES "\\.cpp$")
      set(lang_flags ${VORN_TARGET_CXX_FLAGS})
    endif()
    get_source_file_property(source_flags ${abs} VORN_TARGET_FLAGS)
    if(source_flags)
      list(APPEND lang_flags ${source_flags})
    endif()
    add_custom_command(
      OUTPUT ${obj}
      COMMAND ${VORN_CLANG} ${VORN_TARGET_FLAGS} ${lang_flags} ${include_flags} ${define_flags}
              -MD -MF ${obj}.d -c ${abs} -o ${obj}
      DEPENDS ${abs}
      DEPFILE ${obj}.d
      COMMENT "Compiling ${name} for the board"
      VERBATIM)
    list(APPEND objects ${obj})
  endforeach()
  set(${out_var} ${objects} PARENT_SCOPE)
endfunction()

# vorn_link_script(OUT_VAR SOURCE): a link script (NAME.ld.S) run through the C preprocessor, so
# that it takes its numbers from memory_map.h; OUT_VAR receives the path of NAME.ld.
function(vorn_link_script out_var source)
  get_filename_component(abs ${source} ABSOLUTE)
  cmake_path(GET abs STEM LAST_ONLY name)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name})
  add_custom_command(
    OUTPUT ${script}
    COMMAND ${VORN_CLANG} --target=mipsel-unknown-none-elf -E -P -x assembler-with-cpp
            -I${PROJECT_SOURCE_DIR}/loader -MD -MF ${script}.d -MT ${script} ${abs} -o ${script}
    DEPENDS ${abs}
    DEPFILE ${script}.d
    COMMENT "Preprocessing ${name}"
    VERBATIM)
  set(${out_var} ${script} PARENT_SCOPE)
endfunction()
