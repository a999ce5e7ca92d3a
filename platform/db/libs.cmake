# SQLite stands under the desktop database engine (DBTables).
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
target_link_libraries(vcl PUBLIC PkgConfig::SQLITE3)
