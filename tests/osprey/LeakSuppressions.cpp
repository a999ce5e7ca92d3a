// The embedded engine loads ICU for its collations and keeps ICU's caches
// until the process ends; fontconfig does the same for the platform's fonts,
// and glib (under the text shaper) for the per-thread blocks of threads that
// end, which the leak checker cannot see without thread-local roots.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libicuuc.so\nleak:libglib-2.0.so\n";
}

// The engine loads and unloads its plugins with dlopen/dlclose; the leak
// checker then walks the dynamic thread-local blocks of unloaded plugins and
// faults at exit. Thread-local storage is left out of its roots here.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }
