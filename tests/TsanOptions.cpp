// Default ThreadSanitizer options of the test programs in a ZENTHO_TSAN build (TSAN_OPTIONS still wins):
// the first report fails the test, and races inside uninstrumented system libraries are suppressed.
extern "C" const char* __tsan_default_options() {
    return "halt_on_error=1:second_deadlock_stack=1:suppressions=" ZENTHO_SOURCE_DIR "/tests/tsan.supp";
}

// With TZ unset, every localtime() (libzip calls it in the unpack threads) frees and copies glibc's saved
// zone name under a lock TSan cannot see. The same zone named once makes later calls return early.
#include <cstdlib>
#include <ctime>
static const bool kZoneNamed = [] {
    if (!std::getenv("TZ")) setenv("TZ", ":/etc/localtime", 1);
    tzset();
    return true;
}();
