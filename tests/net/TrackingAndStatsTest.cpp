/*
 * Checks the arguments that tracking calls put on the EXTDATA_TV event, the figures computed from
 * elapsed-time samples, and the report files written from them. Tracking cases run through an
 * event log and compare the raised strings. Report cases write real files under a temporary
 * directory set as the persistent data path, then read them back as text. The two collectors are
 * process-wide singletons, so the fixture clears them before and after its tests, and the data
 * path and fake clock must be in place before a test body writes anything.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "NetTestUtil.h"
#include "engine/loop/Clock.h"
#include "engine/platform/Application.h"
#include "net/CommonSendTracking.h"
#include "net/UsedTimeStats.h"

namespace {

using namespace Zentho::net;

TEST(CommonSendTracking, RaisesTheActionAndStatusOfEachStep) {
    nettest::ResetSession();
    struct Case {
        std::function<void()> send;
        std::vector<std::string> expected;  // empty: nothing raised
    };
    // The two casts, 8 and 3, pass values outside the handled set, and for them no event may be
    // raised.
    const std::vector<Case> cases = {
        {[] { CommonSendTracking::Send(SendBIType::updateCheckSecOK); },
         {"updateCheckSec", "actionStatus", "1"}},
        {[] { CommonSendTracking::Send(SendBIType::gameReqGm); }, {"gameReqGm"}},
        {[] { CommonSendTracking::Send(static_cast<SendBIType>(8)); }, {}},
        {[] {
             // needForceDown picks the event name: the same fail status goes out as updateCheck
             // when it is true and as updateCheckSec when it is false. The flag is static, so both
             // fail cases set it themselves and do not depend on their order.
             CommonSendTracking::needForceDown = true;
             CommonSendTracking::SendUpdateCheck(SDKUpdateCheckType::fail);
         },
         {"updateCheck", "actionStatus", "2"}},
        {[] {
             CommonSendTracking::needForceDown = false;
             CommonSendTracking::SendUpdateCheck(SDKUpdateCheckType::fail);
         },
         {"updateCheckSec", "actionStatus", "2"}},
        {[] { CommonSendTracking::SendUpdateCheck(static_cast<SDKUpdateCheckType>(3)); }, {}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        // A fresh log per case keeps the count below down to the events of this one send.
        nettest::EventLog log({"EXTDATA_TV"});
        cases[i].send();
        if (cases[i].expected.empty()) {
            EXPECT_TRUE(log.seen.empty());
            continue;
        }
        // This must be fatal because args[0] is read next. The any_cast also fixes the argument
        // type: a status sent as the integer 1 instead of the text "1" would throw.
        ASSERT_EQ(log.args.size(), 1u);
        std::vector<std::string> got;
        for (const auto& a : log.args[0]) got.push_back(std::any_cast<std::string>(a));
        EXPECT_EQ(got, cases[i].expected);
    }
}

// Returns the file name, a newline and the contents, so a caller can check a name it cannot
// predict together with the text. The count check is not fatal, hence the separate return before
// files[0] is touched when the directory is empty.
std::string ReadOnlyFile(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir)) files.push_back(e.path());
    EXPECT_EQ(files.size(), 1u);
    if (files.empty()) return {};
    std::ifstream in(files[0], std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return files[0].filename().string() + "\n" + ss.str();
}

class StatsTest : public ::testing::Test {
  protected:
    static void ClearStats() {
        ProtoTimeCtrl::Instance().Clear();
        EventUsedTime::EventTimeCtrl::Instance().Clear();
    }
    void SetUp() override {
        // The test name gives each test of the fixture its own directory, and remove_all drops
        // what an earlier run with the same seed may have left there.
        root = std::filesystem::temp_directory_path() /
               ("zentho-stats-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        saved = Engine::Application::persistentDataPath();
        Engine::Application::SetPersistentDataPath(root.string());
        Engine::Clock::SetCurrent(&clock);
        ClearStats();
    }
    void TearDown() override {
        ClearStats();
        Engine::Clock::SetCurrent(nullptr);
        Engine::Application::SetPersistentDataPath(saved);
        std::filesystem::remove_all(root);
    }
    std::filesystem::path root;
    std::string saved;
    Engine::FakeClock clock;
};

TEST_F(StatsTest, AReportTheDiskRefusesThrowsAndALinkIsNotFollowed) {
    // In a child whose files cannot grow past 2 bytes, as on a full disk.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // The four bytes of "a,b\n" exceed the limit of 2. With SIGXFSZ ignored, the write fails
        // with an error instead of the signal ending the child, which lets the throw be observed.
        // The limit stays confined to the child.
        const rlimit r{2, 2};
        ::setrlimit(RLIMIT_FSIZE, &r);
        try {
            WriteUsedTimeReport("r", "full.csv", "a,b\n");
        } catch (const std::runtime_error&) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "the refused write did not throw";
    // The two bytes that did fit must not remain under the report's final name.
    EXPECT_FALSE(std::filesystem::exists(root / "r/full.csv"));

    // The link's target lies under the data root too, so the refusal is about the link itself and
    // not about leaving the root. The empty target shows that nothing was written before the
    // throw.
    std::filesystem::create_directories(root / "elsewhere");
    std::filesystem::create_directory_symlink(root / "elsewhere", root / "linked");
    EXPECT_THROW(WriteUsedTimeReport("linked", "x.csv", "a\n"), std::runtime_error);
    EXPECT_TRUE(std::filesystem::is_empty(root / "elsewhere"));
}

TEST(UsedTimeFigures, TotalsMeansAndTheMeanWithoutExtremes) {
    struct Case {
        std::vector<double> samples;
        double total, mean, final, min, max;
    };
    // The final average leaves out one smallest and one largest sample: 1, 2, 9 has the mean 12 /
    // 3 = 4 but the final average 2. With one or two samples it equals the plain mean, as 4 and 6
    // give 5.
    const std::vector<Case> cases = {
        {{5, 1, 9}, 15, 5, 5, 1, 9},
        {{1, 2, 9}, 12, 4, 2, 1, 9},
        {{4, 6}, 10, 5, 5, 4, 6},
        {{150000}, 150000, 150000, 150000, 99999, 150000},  // minTime starts at 99999
        {{-5}, -5, -5, -5, -5, -1},                         // maxTime starts at -1
        {{}, 0, 0, 0, 99999, -1},
    };
    for (const auto& c : cases) {
        UsedTimeFigures f;
        for (double s : c.samples) f.AddUsed(s);
        EXPECT_EQ(f.GetTotalTime(), c.total);
        EXPECT_EQ(f.GetTotalAverage(), c.mean);
        EXPECT_EQ(f.GetFinalAverage(), c.final);
        EXPECT_EQ(f.minTime, c.min);
        EXPECT_EQ(f.maxTime, c.max);
    }
}

TEST_F(StatsTest, ProtoReportHasOneLinePerCommandAndLuaFlag) {
    auto& ctrl = ProtoTimeCtrl::Instance();
    for (double t : {5.0, 1.0, 9.0}) ctrl.AddProtoUsedTime(1, 23, true, t);
    ctrl.AddProtoUsedTime(12, 3, true, 0.5);
    ctrl.AddProtoUsedTime(1, 23, false, 2);
    ctrl.WriteRecord();
    const std::string text = ReadOnlyFile(root / "protoUsedTime");
    std::istringstream lines(text);
    std::string name, header, l1, l2, l3;
    std::getline(lines, name);
    std::getline(lines, header);
    std::getline(lines, l1);
    std::getline(lines, l2);
    std::getline(lines, l3);
    EXPECT_EQ(name.size(), std::string("proto").size() + 14 + 4);
    EXPECT_EQ(header.rfind("大协议号,小协议号,", 0), 0u);
    // After the key and flag come total, count, minimum, maximum and the two averages: 5 + 1 + 9 =
    // 15 over 3 samples, from 1 to 9, mean 5, and 5 again without the extremes.
    EXPECT_EQ(l1, "1,23,True,15,3,1,9,5,5");
    EXPECT_EQ(l2, "12,3,True,0.5,1,0.5,0.5,0.5,0.5");
    // The flag is part of the key: the sample of 2 gets its own line and is not added to the 15
    // above.
    EXPECT_EQ(l3, "1,23,False,2,1,2,2,2,2");
}

TEST_F(StatsTest, EventReportKeepsTheFirstMainFlagAndNothingIsWrittenBeforeASample) {
    EventUsedTime::EventTimeCtrl fresh;
    fresh.WriteRecord();
    EXPECT_FALSE(std::filesystem::exists(root / "eventUsedTime"));
    fresh.SetData("SEND_CMD", 3, true);
    // The second sample joins the first under the same name, giving total 8 and count 2, but its
    // false does not replace the True already held.
    fresh.SetData("SEND_CMD", 5, false);
    fresh.WriteRecord();
    const std::string text = ReadOnlyFile(root / "eventUsedTime");
    EXPECT_NE(text.find("SEND_CMD,8,True,2,3,5,4,4\n"), std::string::npos);
    EXPECT_EQ(text.rfind("event", 0), 0u);
    EXPECT_EQ(EventUsedTime::EventTimeCtrl::GetNumStr(7), "07");
    EXPECT_EQ(EventUsedTime::EventTimeCtrl::GetNumStr(12), "12");
}

}  // namespace
