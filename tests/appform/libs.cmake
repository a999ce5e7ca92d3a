target_link_libraries(test-${fam} PRIVATE kx-appform)
target_include_directories(test-${fam} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
