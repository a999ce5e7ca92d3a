# The X11 display backend: Xlib (with its XKB and input-method parts).
pkg_check_modules(X11LIB REQUIRED IMPORTED_TARGET x11)
target_link_libraries(vcl PRIVATE PkgConfig::X11LIB)
# Window regions shape the X windows through the X Shape extension (libXext).
pkg_check_modules(XEXTLIB REQUIRED IMPORTED_TARGET xext)
target_link_libraries(vcl PRIVATE PkgConfig::XEXTLIB)
