target_link_libraries(test-${fam} PRIVATE kx-timeframe kx-data)
