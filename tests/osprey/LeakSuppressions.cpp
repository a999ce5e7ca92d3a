// The embedded engine loads ICU for its collations and keeps ICU's caches
// until the process ends; fontconfig does the same for the platform's fonts.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libicuuc.so\n"; }
