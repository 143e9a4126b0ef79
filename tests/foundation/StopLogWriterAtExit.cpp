// The log writer's thread is stopped before the process winds down its statics, so a test that logged last
// does not leave the writer running into freed objects.
#include <gtest/gtest.h>

#include "foundation/LoggerHelper.h"

namespace {
class StopLogWriterAtExit : public ::testing::Environment {
  public:
    void TearDown() override { Zentho::util::LoggerHelper::Release(); }
};
::testing::Environment* const kStop = ::testing::AddGlobalTestEnvironment(new StopLogWriterAtExit);
}  // namespace
