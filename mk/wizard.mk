# Wizard and print preview: the demo renders a wizard page beside its route
# map and a print preview of a strings report. The print preview's tests
# check printed PDFs with poppler's tools (pdftotext, pdfinfo).
PACKAGES += poppler-utils
DEMOS += wizarddemo
