// Default ThreadSanitizer options of the test programs in a ZENTHO_TSAN build (TSAN_OPTIONS still wins):
// the first report fails the test, and races inside uninstrumented system libraries are suppressed.
extern "C" const char* __tsan_default_options() {
    return "halt_on_error=1:second_deadlock_stack=1:suppressions=" ZENTHO_SOURCE_DIR "/tests/tsan.supp";
}
