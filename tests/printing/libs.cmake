target_include_directories(test-${fam} PRIVATE ${CMAKE_SOURCE_DIR}/platform/gfx)
# An EMF reader of other hands (Debian libemf2svg-dev) checks written files.
find_library(KX_EMF2SVG emf2svg REQUIRED)
target_link_libraries(test-${fam} PRIVATE ${KX_EMF2SVG})
