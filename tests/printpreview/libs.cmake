target_link_libraries(test-${fam} PRIVATE kx-printpreview)
target_include_directories(test-${fam} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support ${CMAKE_SOURCE_DIR}/tests/printing)
