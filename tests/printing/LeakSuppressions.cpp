// libemf2svg keeps a few bytes of every conversion; fontconfig keeps a block
// of its configuration (as the platform's own suppressions say).
#ifdef __SANITIZE_ADDRESS__
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libemf2svg.so\n"; }
#endif
