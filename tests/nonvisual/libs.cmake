target_link_libraries(test-${fam} PRIVATE kx-nonvisual)
target_include_directories(test-${fam} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
