target_include_directories(test-${fam} PRIVATE ${CMAKE_SOURCE_DIR}/platform/gfx)
