# System libraries behind the graphics layer: Cairo image surfaces, FreeType
# fonts found through fontconfig, libpng, libjpeg(-turbo) and giflib for
# image files.
pkg_check_modules(GFX REQUIRED IMPORTED_TARGET cairo freetype2 fontconfig libpng libjpeg libgif)
target_link_libraries(vcl PUBLIC PkgConfig::GFX)
target_include_directories(vcl PUBLIC ${CMAKE_CURRENT_LIST_DIR})
