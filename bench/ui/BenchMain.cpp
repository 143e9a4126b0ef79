// The UI benchmarks' entry: after the run, each figure beside its floor or peer on one line (the medians).

#include "bench/common/PeerReport.h"

int main(int argc, char** argv) {
    return Zentho::bench::RunAll(argc, argv, [](Zentho::bench::PeerReporter& r) {
        r.Pair("EmojiField.TransformText", "EmojiField_TransformText", "EmojiField_Reg1Floor", 1.5);
        r.Pair("ScrollLoopMultiple layout", "ScrollLoopMultiple_Layout", "GridLayoutGroup_Layout", 1.2);
        r.Pair("GridAndLoop wrap beside its floor", "GridAndLoop_WrapContent", "GridAndLoop_WrapFloor");
        r.Pair("GridAndLoop wrap, Lua refill, beside its floor", "GridAndLoop_WrapContentLuaRefill",
               "GridAndLoop_WrapFloor");
        r.Pair("BaseScrollList refresh, 10,000 beside 100 models", "BaseScrollList_VerticalRefresh/10000",
               "BaseScrollList_VerticalRefresh/100");
        r.Pair("TextGenerator populate beside its floor", "TextGenerator_Populate", "TextGenerator_Floor");
    });
}
