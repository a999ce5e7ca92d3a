# Ciphers, archive, cabinet reader and genetic algorithm: zlib carries the
# archive entries and libmspack reads cabinets; the tests make cabinets with
# gcab and check them with cabextract, and read archive entries back with
# Python's zlib.
PACKAGES += zlib1g-dev libmspack-dev gcab cabextract python3
# The archive benchmark runs tar with gzip as its peer (pigz for level 0,
# which gzip lacks).
BENCH_PACKAGES += tar gzip pigz
