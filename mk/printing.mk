# Printing: CUPS (library and a scheduler for the tests), poppler's tools to
# check printed PDFs, libEMF to make reference metafiles.
PACKAGES += libcups2-dev cups-daemon poppler-utils libemf-dev
DEMOS += printdemo
