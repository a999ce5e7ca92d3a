# System libraries behind the graphics layer: Cairo image surfaces, FreeType
# fonts found through fontconfig, libpng, libjpeg(-turbo) and giflib for
# image files; pixman (under Cairo) fills the canvas's solid spans.
pkg_check_modules(GFX REQUIRED IMPORTED_TARGET cairo pixman-1 freetype2 fontconfig libpng libjpeg libgif)
target_link_libraries(vcl PUBLIC PkgConfig::GFX)
target_include_directories(vcl PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# Text shaping (HarfBuzz) and right-to-left ordering (FriBidi) serve the text
# engine alone: their headers are given to its one source file, so the flags
# of every other file stay as they are.
pkg_check_modules(SHAPING REQUIRED harfbuzz fribidi)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/Graphics.text.cpp TARGET_DIRECTORY vcl PROPERTIES
  INCLUDE_DIRECTORIES "${SHAPING_INCLUDE_DIRS}")
target_link_libraries(vcl PRIVATE ${SHAPING_LINK_LIBRARIES})
