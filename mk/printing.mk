# Printing: CUPS (library and a scheduler for the tests), poppler's tools to
# check printed PDFs, libEMF to make reference metafiles, libemf2svg to read
# the metafiles written here with another program, libwmf's renderer to check
# the Windows metafiles the tests build.
PACKAGES += libcups2-dev cups-daemon poppler-utils libemf-dev libemf2svg-dev libwmf-bin
DEMOS += printdemo
