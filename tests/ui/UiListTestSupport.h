#pragma once
// Fixture of the list tests: the UI toolkit fixture plus a clean event bus.

#include "runtime/CSEventTool.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace ui_test {

class ListTest : public UiTest {
  protected:
    void TearDown() override {
        UiTest::TearDown();
        CSEventTool::Dispose();
    }
};

}  // namespace ui_test
