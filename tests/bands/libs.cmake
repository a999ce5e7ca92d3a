target_link_libraries(test-${fam} PRIVATE kx-bands)
# A band library the tests register and the COM substitute loads by its
# registered path.
add_library(kxtestband-weather MODULE ${CMAKE_SOURCE_DIR}/tests/bands/server/weatherband.cc)
target_link_libraries(kxtestband-weather PRIVATE kx-bands)
set_target_properties(kxtestband-weather PROPERTIES PREFIX "" SUFFIX ".so" OUTPUT_NAME weatherband
                      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-bands-server)
add_dependencies(test-${fam} kxtestband-weather)
target_compile_definitions(test-${fam} PRIVATE KX_TEST_BAND_SERVER="${CMAKE_BINARY_DIR}/test-bands-server/weatherband.so")
