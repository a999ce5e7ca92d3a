# The plug-in libraries the tests load: built as modules into their own
# folder, linked against the plug-in family as a real plug-in would be. They
# log to the test program, which exports its log function. -fno-gnu-unique
# lets the system loader really unload them.
target_link_libraries(test-${fam} PRIVATE kx-plugin)
set_target_properties(test-${fam} PROPERTIES ENABLE_EXPORTS ON)
set(KX_TEST_PLUGIN_DIR ${CMAKE_BINARY_DIR}/test-plugins)
foreach(plug alpha beta broken noentry refusing single)
  add_library(kxtestplug-${plug} MODULE ${CMAKE_SOURCE_DIR}/tests/plugin/plugins/${plug}.cc)
  target_link_libraries(kxtestplug-${plug} PRIVATE kx-plugin)
  target_compile_options(kxtestplug-${plug} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
  set_target_properties(kxtestplug-${plug} PROPERTIES PREFIX "" SUFFIX ".so" OUTPUT_NAME ${plug}
                        LIBRARY_OUTPUT_DIRECTORY ${KX_TEST_PLUGIN_DIR})
  add_dependencies(test-${fam} kxtestplug-${plug})
endforeach()
target_compile_definitions(test-${fam} PRIVATE KX_TEST_PLUGIN_DIR="${KX_TEST_PLUGIN_DIR}")
