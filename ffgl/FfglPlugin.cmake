# dvk_ffgl_plugin(NAME SOURCES a.cpp b.cpp ... [LIBS lib ...] [OUTPUT_DIR dir])
#
# Builds NAME.so, an FFGL plug-in that exports only plugMain and SetLogCallback,
# so that several plug-ins (each with its own copy of our libraries) load into
# one host process without their symbols meeting. The source that defines the
# static CFFGLPluginInfo must be among SOURCES: a record inside a static library
# would not be linked in, as nothing refers to it. The library lands in
# OUTPUT_DIR (default <build>/bin, beside the tools it starts).
function(dvk_ffgl_plugin name)
  cmake_parse_arguments(ARG "" "OUTPUT_DIR" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_OUTPUT_DIR)
    set(ARG_OUTPUT_DIR ${CMAKE_BINARY_DIR}/bin)
  endif()
  add_library(${name} MODULE ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/ffgl/entry/PluginEntry.cpp)
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIR}
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${CMAKE_SOURCE_DIR}/ffgl/PluginExports.map)
  target_compile_options(${name} PRIVATE ${DVK_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} dvk_ffgl dvk_core)
  target_link_options(${name} PRIVATE
    -Wl,--version-script=${CMAKE_SOURCE_DIR}/ffgl/PluginExports.map
    -Wl,-Bsymbolic
    -Wl,--exclude-libs,ALL)
  if(NOT DVK_SANITIZE)
    # Sanitizer runtimes resolve their hooks from the host program at load.
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()
