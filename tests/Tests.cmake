# The test programs, a folder each. Add the libraries a folder's tests need here.
dvk_test(dvk_core_tests core dvk_core)
dvk_test(dvk_shape_tests shape dvk_shape dvk_core)
if(TARGET dvk_shape_tests AND TARGET shape2obj)
  add_dependencies(dvk_shape_tests shape2obj)  # one test reads what the tool writes
endif()
dvk_test(dvk_render_tests render dvk_render dvk_shape dvk_core)
dvk_test(dvk_ffgl_tests ffgl dvk_ffgl dvk_core)
include(${CMAKE_CURRENT_SOURCE_DIR}/ffgl/FfglTests.cmake)
dvk_test(dvk_helper_tests helper dvk_helper dvk_core)
if(TARGET dvk_helper_tests)
  add_dependencies(dvk_helper_tests tvximport)  # the tests run the program
endif()
dvk_test(dvk_plugin_tests plugin dvk_plugin dvk_render dvk_shape dvk_ffgl dvk_core)

# With the fuzz harnesses built, each replays the kept fuzz-found fonts, the
# fonts with costly glyphs and a few real files (garbage to most of them), so the harnesses keep building and
# running under the sanitizers.
if(DVK_BUILD_FUZZ)
  file(GLOB _fuzz_inputs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/core/data/damaged-fonts/*.bin
       ${CMAKE_SOURCE_DIR}/tests/core/data/hostile-fonts/*)
  list(APPEND _fuzz_inputs ${CMAKE_SOURCE_DIR}/third_party/fonts/Anton-Regular.ttf
       ${CMAKE_SOURCE_DIR}/third_party/hdri/studio.hdr
       ${CMAKE_SOURCE_DIR}/tests/plugin/data/huge_glyph.ttf
       ${CMAKE_SOURCE_DIR}/tests/helper/data/svg-seeds/pictures.svg)
  foreach(_h font fontfaces picture svg meshcache contours fontlist picturecache hdr)
    if(TARGET fuzz_${_h})
      add_test(NAME FuzzReplay.${_h} COMMAND fuzz_${_h} ${_fuzz_inputs})
      set_tests_properties(FuzzReplay.${_h} PROPERTIES LABELS fuzz)
    endif()
  endforeach()
endif()
