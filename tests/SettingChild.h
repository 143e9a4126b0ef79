#pragma once
// Settings read once (a function-local static, or a static initialised at start-up) cannot be set again in
// a running test program: each row runs in a fresh copy of it. The parent starts this very program with the
// row's setting in its environment and the child entry named by the suite; the entry finds its row by
// ZENTHO_TEST_SETTING and runs the probe, which answers "" once the setting took effect, else what it saw.
//
//   std::vector<settingtest::Row> Rows() { return {{"ZENTHO_X", "5", [] { return Probe(...); }}}; }
//   ZENTHO_TEST_CHILD(MySettingChild) { return settingtest::RunRow(Rows()); }
//   TEST(SettingsReadOnce, EachTakesEffect) { settingtest::ExpectEachTakesEffect("MySettingChild", Rows()); }

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/TestChild.h"

extern char** environ;

namespace settingtest {

struct Row {
    const char* setting;
    const char* value;
    std::function<std::string()> probe;  // "" when the effect is seen
};

inline const char* kRowVariable = "ZENTHO_TEST_SETTING";

// The child's side: runs the row named in the environment; 0 when its effect was seen.
inline int RunRow(const std::vector<Row>& rows) {
    const char* name = std::getenv(kRowVariable);
    for (const auto& r : rows) {
        if (!name || std::string(name) != r.setting) continue;
        const std::string saw = r.probe();
        if (saw.empty()) return 0;
        std::fprintf(stderr, "%s=%s: %s\n", r.setting, r.value, saw.c_str());
        return 1;
    }
    std::fprintf(stderr, "no setting row named %s\n", name ? name : "(none)");
    return 2;
}

// The parent's side: each row in a fresh process with only its own setting added.
inline void ExpectEachTakesEffect(const char* child, const std::vector<Row>& rows) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.setting);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        for (const std::string& extra :
             {std::string(testchild::kVariable) + "=" + child, std::string(kRowVariable) + "=" + r.setting,
              std::string(r.setting) + "=" + r.value}) {
            const std::string key = extra.substr(0, extra.find('=') + 1);
            std::erase_if(env, [&](const std::string& e) { return e.rfind(key, 0) == 0; });
            env.push_back(extra);
        }
        std::vector<char*> envp;
        for (auto& s : env) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string arg0 = self;
        char* argv[] = {arg0.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << r.setting << "=" << r.value << " took no effect (see the child's line above)";
    }
}

}  // namespace settingtest
