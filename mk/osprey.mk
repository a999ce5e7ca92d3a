# Database server client: the Firebird client library, its API header (read for
# layouts only) and the embedded engine the tests open database files with;
# bison generates the SQL script grammar; the examples hold the employee script.
PACKAGES += libfbclient2 firebird-dev firebird3.0-server-core bison firebird3.0-examples
# The remote test runs its own server (from a temporary folder, on a free
# loopback port) and makes its security database with isql-fb. Installing
# the server package may start the system's server where services start;
# the tests neither use nor touch it.
PACKAGES += firebird3.0-server firebird3.0-utils
DEMOS += ospreydemo
