# Plug-in libraries the ffgl tests load, built before the test program runs.
dvk_ffgl_plugin(StateLeakPlugin SOURCES ${CMAKE_CURRENT_LIST_DIR}/plugins/StateLeakPlugin.cpp
                LIBS dvk_ffgl_sample OUTPUT_DIR ${CMAKE_BINARY_DIR}/tests/ffgl)
add_dependencies(dvk_ffgl_tests ffhost SamplePlugin StateLeakPlugin)
target_link_libraries(dvk_ffgl_tests PRIVATE dvk_ffgl_sample ${CMAKE_DL_LIBS})
