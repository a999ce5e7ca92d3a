# Corvid reports, cross tables, exports and the XML serializer: the tests
# check printed reports with pdftotext, pdftoppm and pdfinfo, open the
# exported workbooks with unzip and validate the serializer's output with
# xmllint; the serializer's benchmark runs libxml2 beside it.
PACKAGES += poppler-utils unzip libxml2-utils libxlsxwriter-dev
BENCH_PACKAGES += libxml2-dev
