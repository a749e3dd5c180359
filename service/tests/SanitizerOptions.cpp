// LeakSanitizer settings of the service tests. The embedded Firebird engine
// loads and unloads its plugins at run time, and LeakSanitizer's scan of
// the dynamic thread-local blocks of such libraries can crash at exit
// ("Tracer caught signal 11"). Without thread-local roots the scan can only
// report more, never hide a leak.
extern "C" const char *__lsan_default_options() { return "use_tls=0"; }
