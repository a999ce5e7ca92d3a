# Printing: CUPS destinations and jobs through libcups (Cairo's PDF surface
# comes with the graphics layer's Cairo). Debian's libcups2-dev has no
# pkg-config file.
find_path(CUPS_INCLUDE_DIR cups/cups.h REQUIRED)
find_library(CUPS_LIBRARY cups REQUIRED)
target_include_directories(vcl PRIVATE ${CUPS_INCLUDE_DIR})
target_link_libraries(vcl PRIVATE ${CUPS_LIBRARY})
