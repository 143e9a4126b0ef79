// The main of every test program. Each test gets a temporary folder of its own for the writable defaults
// (the data root LocalFile and the data path), so no test writes into the build tree or meets what an
// earlier test left; the whole set goes when the program ends. A child process a test starts finds the
// parent's folder in ZENTHO_TEST_DATA and makes its own below it. A child started to be killed runs its
// own entry point (TestChild.h) instead of the tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "engine/platform/Application.h"
#include "tests/TestChild.h"

namespace {

std::map<std::string, testchild::Entry>& Children() {
    static std::map<std::string, testchild::Entry> children;
    return children;
}

namespace fs = std::filesystem;

class FreshFolderPerTest : public testing::EmptyTestEventListener {
  public:
    explicit FreshFolderPerTest(fs::path root) : root_(std::move(root)) {}
    void OnTestStart(const testing::TestInfo&) override {
        const fs::path folder = root_ / (std::to_string(::getpid()) + "-" + std::to_string(++count_));
        std::error_code ec;
        fs::create_directories(folder, ec);
        Engine::Application::SetDefaultFolder(folder.string());
    }

  private:
    fs::path root_;
    int count_ = 0;
};

}  // namespace

bool testchild::Register(const char* name, Entry entry) {
    Children()[name] = entry;
    return true;
}

int main(int argc, char** argv) {
    if (const char* child = std::getenv(testchild::kVariable); child && *child) {
        auto it = Children().find(child);
        if (const char* inherited = std::getenv("ZENTHO_TEST_DATA"); inherited && *inherited)
            Engine::Application::SetDefaultFolder(inherited);
        if (it == Children().end()) {
            std::fprintf(stderr, "no child entry named %s\n", child);
            return 3;
        }
        return it->second();
    }
    testing::InitGoogleTest(&argc, argv);
    fs::path root;
    bool owner = false;
    if (const char* inherited = std::getenv("ZENTHO_TEST_DATA"); inherited && *inherited) {
        root = inherited;
    } else {
        std::error_code ec;
        std::string pattern = (fs::temp_directory_path(ec) / "zentho-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            return 1;
        }
        root = pattern;
        owner = true;
        ::setenv("ZENTHO_TEST_DATA", root.c_str(), 1);
    }
    Engine::Application::SetDefaultFolder(root.string());
    testing::UnitTest::GetInstance()->listeners().Append(new FreshFolderPerTest(root));
    const int rc = RUN_ALL_TESTS();
    if (owner) {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    return rc;
}
