target_link_libraries(test-${fam} PRIVATE kx-net)
