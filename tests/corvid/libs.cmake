target_link_libraries(test-${fam} PRIVATE kx-corvid)
target_link_libraries(test-${fam} PRIVATE kx-data)
