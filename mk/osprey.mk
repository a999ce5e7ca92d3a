# Database server client: the Firebird client library, its API header (read for
# layouts only) and the embedded engine the tests open database files with.
PACKAGES += libfbclient2 firebird-dev firebird3.0-server-core bison firebird3.0-examples
