// Tutorial-guide steps and guides, and the tools' text utilities.
#include <gtest/gtest.h>

#include "mapeditor/previews/GuideData.h"
#include "mapeditor/previews/StrTools.h"

namespace {

using EditorTools::StrTools;

// Step ids follow position and count from 1: the second InsertData(0) puts a new step in front, so
// the step held in `first` moves from id 1 to id 2.
TEST(GuideData, StepsAreRenumbered) {
    GuideEditor::GuideData g;
    g.InsertData(0);
    auto first = (*g.GetData())[0];
    g.InsertData(0);
    EXPECT_EQ(g.GetCount(), 2);
    EXPECT_EQ(first->id, 2);
    EXPECT_EQ(first->gridLevel, 1);
    // With two steps, id 3 matches nothing and the call changes nothing. Deleting id 1 twice then
    // empties the guide, because the step left after the first deletion is renumbered from 2 to 1.
    g.DelData(3);
    EXPECT_EQ(g.GetCount(), 2);
    g.DelData(1);
    g.DelData(1);
    EXPECT_EQ(g.GetCount(), 0);

    GuideEditor::GuideSaveData all;
    // Before a guide is added the list is null, not an empty list, so callers must test it before
    // reading.
    EXPECT_FALSE(all.GetDataList());
    // Ids go in as 30, 10, 20 and must come back in ascending order, whatever the order of adding.
    for (int id : {30, 10, 20}) all.AddGuide(id);
    auto list = all.GetDataList();
    ASSERT_TRUE(list);
    EXPECT_EQ((*list)[0]->id, 10);
    EXPECT_EQ((*list)[2]->id, 30);
    all.DelGuide(10);
    EXPECT_FALSE(all.IsGuideExist(10));
    EXPECT_TRUE(all.GetGuideData(20)->isForce);
}

TEST(StrTools, VersionsTypesAndPlaceholders) {
    // Version parts compare as numbers: 10 is above 9, although as text "1.2.10" sorts before
    // "1.2.9".
    EXPECT_TRUE(StrTools::isNeedUpdata("1.2.10", "1.2.9"));
    EXPECT_FALSE(StrTools::isNeedUpdata("1.2", "1.2.0"));
    EXPECT_TRUE(StrTools::isNeedUpdata("0", ""));
    EXPECT_EQ(StrTools::GetType("-3"), "int");
    EXPECT_EQ(StrTools::GetType("2."), "float");
    EXPECT_EQ(StrTools::GetType("TrUe"), "bool");
    EXPECT_EQ(StrTools::GetType("1e5"), "string");
    EXPECT_EQ(StrTools::Format("{0}-{0}", {"a"}), "a-a");
    // A text without {0} comes back unchanged, even though an argument for {1} is supplied.
    EXPECT_EQ(StrTools::Format("only {1}", {"a", "b"}), "only {1}");
    EXPECT_EQ(StrTools::RemoveReturn(std::string_view("a\r\nb\rc\nd")), "abcd");
    EXPECT_FALSE(StrTools::RemoveReturn(std::string_view()));
    EXPECT_EQ(StrTools::GetFirstMatch("ab12cd34", "[0-9]+"), "12");
    EXPECT_EQ(StrTools::GetAllMatchs("ab12cd34", "[0-9]+"), (std::vector<std::string>{"12", "34"}));
    EXPECT_EQ(StrTools::Split("a,b;c", "[,;]"), (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
