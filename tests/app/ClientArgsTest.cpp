#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

struct Outcome {
    int code;
    std::string err;
};

Outcome RunClient(const std::string& args) {
    const std::string cmd = std::string(ZENTHO_CLIENT_BIN) + " " + args + " 2>&1 >/dev/null";
    FILE* p = ::popen(cmd.c_str(), "r");
    Outcome r{-1, {}};
    if (!p) return r;
    std::array<char, 512> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.err.append(buf.data(), n);
    const int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(ClientArgs, SecondsThatNeverEndOrAreNoDurationAreRefusedWithTheUsageLine) {
    for (const char* bad : {"inf", "-inf", "nan", "-1", "0", "infinity", "1e999", "x"}) {
        SCOPED_TRACE(bad);
        const Outcome r = RunClient(std::string("--seconds ") + bad);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find("usage: zentho-client"), std::string::npos) << r.err;
    }
}

}  // namespace
