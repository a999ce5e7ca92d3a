# A stand-in client library with scripted statuses, and a copy that lacks one
# of the names the binding requires.
add_library(osprey-fakeclient SHARED ${CMAKE_CURRENT_LIST_DIR}/fake/FakeClient.c)
add_library(osprey-fakeclient-short SHARED ${CMAKE_CURRENT_LIST_DIR}/fake/FakeClient.c)
target_compile_definitions(osprey-fakeclient-short PRIVATE FAKE_WITHOUT_PRINT_BLR)
foreach(t osprey-fakeclient osprey-fakeclient-short)
  set_target_properties(${t} PROPERTIES C_VISIBILITY_PRESET hidden)
endforeach()
add_dependencies(test-${fam} osprey-fakeclient osprey-fakeclient-short)
target_compile_definitions(test-${fam} PRIVATE
  KX_FAKE_CLIENT="$<TARGET_FILE:osprey-fakeclient>"
  KX_FAKE_CLIENT_SHORT="$<TARGET_FILE:osprey-fakeclient-short>")
target_link_libraries(test-${fam} PRIVATE kx-osprey)
target_link_libraries(test-${fam} PRIVATE kx-data)
