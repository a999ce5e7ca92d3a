# Every library package: the round trip walks the classes each one lists.
# Linked even where no symbol is used, so their classes are loaded.
target_link_options(test-${fam} PRIVATE -Wl,--no-as-needed)
target_link_libraries(test-${fam} PRIVATE ${KX_PACKAGE_TARGETS})
