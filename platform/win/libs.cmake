# The X11 display backend: Xlib (with its XKB and input-method parts).
pkg_check_modules(X11LIB REQUIRED IMPORTED_TARGET x11)
target_link_libraries(vcl PRIVATE PkgConfig::X11LIB)
# Window regions shape the X windows through the X Shape extension (libXext).
pkg_check_modules(XEXTLIB REQUIRED IMPORTED_TARGET xext)
target_link_libraries(vcl PRIVATE PkgConfig::XEXTLIB)
# The spreadsheet automation class saves its workbooks with libxlsxwriter.
pkg_check_modules(XLSXWRITERLIB REQUIRED IMPORTED_TARGET xlsxwriter)
target_link_libraries(vcl PRIVATE PkgConfig::XLSXWRITERLIB)
# The monitors of an X display come from RandR (libXrandr).
pkg_check_modules(XRANDRLIB REQUIRED IMPORTED_TARGET xrandr)
target_link_libraries(vcl PRIVATE PkgConfig::XRANDRLIB)
