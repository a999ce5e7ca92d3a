# Printing: CUPS (library and a scheduler for the tests), poppler's tools to
# check printed PDFs, libEMF to make reference metafiles, libemf2svg to read
# the metafiles written here with another program.
PACKAGES += libcups2-dev cups-daemon poppler-utils libemf-dev libemf2svg-dev
DEMOS += printdemo
