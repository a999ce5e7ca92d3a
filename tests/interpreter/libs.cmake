target_link_libraries(test-${fam} PRIVATE kx-interpreter)
# A small shared library whose functions scripts declare external.
add_library(kx-interpreter-testlib SHARED ${CMAKE_SOURCE_DIR}/tests/interpreter/data/testlib.c)
set_target_properties(kx-interpreter-testlib PROPERTIES LINKER_LANGUAGE C)
add_dependencies(test-${fam} kx-interpreter-testlib)
target_compile_definitions(test-${fam} PRIVATE
  KX_INTERPRETER_TESTLIB="$<TARGET_FILE:kx-interpreter-testlib>")
target_link_libraries(test-${fam} PRIVATE kx-data)
