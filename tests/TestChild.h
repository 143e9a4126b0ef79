#pragma once
// A child process's own entry point for tests that start this very program and kill it: the parent sets
// ZENTHO_TEST_CHILD=<name> in the child's environment and the program's main runs that entry instead of
// the tests, so no test case stands in for the child (and no skipped case hides a real skip).
//
//   ZENTHO_TEST_CHILD(MyKillChild) { ...; return 0; }   // the exit code of the child

namespace testchild {

using Entry = int (*)();
// Registers `entry` under `name`; answers true so the macro can keep it in a static.
bool Register(const char* name, Entry entry);
// The environment entry a parent adds so the child runs `name`.
inline const char* kVariable = "ZENTHO_TEST_CHILD";

}  // namespace testchild

#define ZENTHO_TEST_CHILD(name)                                 \
    static int name##_ChildMain();                              \
    [[maybe_unused]] static const bool name##_childRegistered = \
        testchild::Register(#name, &name##_ChildMain);          \
    static int name##_ChildMain()
