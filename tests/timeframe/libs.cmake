target_link_libraries(test-${fam} PRIVATE kx-timeframe kx-data)
target_include_directories(test-${fam} PRIVATE ${CMAKE_SOURCE_DIR}/platform/gfx ${CMAKE_SOURCE_DIR}/tests/printing)
