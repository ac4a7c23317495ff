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
