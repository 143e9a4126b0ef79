/*
 * Runs the generation of born points for two tabs through one shared base. The base draws the
 * fields and buttons and fixes the sequence: take the spacings, generate, repaint, refresh the
 * shown points, print the count. The two derived views supply the generator, the generate call and
 * the texture to repaint, so the sequence is written once.
 */
#include "mapeditor/views/ShowCreateBornPointView.h"

#include "engine/gui/Gui.h"
#include "mapeditor/core/model/MapEditorBornpointModel.h"
#include "mapeditor/core/model/TextParse.h"
#include "mapeditor/scene/MapEditorArtObjModel.h"
#include "mapeditor/scene/MapEditorCommonView.h"

namespace VorlinMapEditor {

using Engine::Gui;
using Engine::GuiOptions;

// The spacing fields are stored as strings between passes and parsed when the show button is
// pressed, so half-typed numbers do no harm.
void BornPointViewBase::ShowUI() {
    Gui::LayoutLabel(title_);
    MapEditorCommonView::Instance().ShowMovePos();
    Gui::BeginHorizontal();
    Gui::LayoutLabel("出生点之间的间隔：", GuiOptions{120, 0});
    Gui::LayoutLabel("X:", GuiOptions{15, 0});
    bornPointSpaceXStr = Gui::LayoutTextField(bornPointSpaceXStr, GuiOptions{60, 0});
    Gui::LayoutLabel("Y:", GuiOptions{15, 0});
    bornPointSpaceYStr = Gui::LayoutTextField(bornPointSpaceYStr, GuiOptions{60, 0});
    Gui::EndHorizontal();
    Gui::BeginHorizontal();
    Gui::LayoutLabel("能生成出生点的州：(洲1:郡1，郡2；洲2:郡1，郡2)", GuiOptions{150, 0});
    canCreateBornPointAreaListStr = Gui::LayoutTextArea(canCreateBornPointAreaListStr, GuiOptions{300, 100});
    Gui::EndHorizontal();
    if (Gui::LayoutButton("显示出生点并打印数量", GuiOptions{200, 0})) ShowBornPoint();
    if (Gui::LayoutButton("打印出生点数量", GuiOptions{200, 0})) PrintBornPointCount();
}

void BornPointViewBase::ShowBornPoint() {
    BornPointGenerator& g = Generator();
    // A spacing that does not parse stops the parsing: it and the ones after it stay.
    if (auto x = ParseInt32(bornPointSpaceXStr)) {
        // With X "5" and a Y that fails, X becomes 5 and Y keeps its earlier value.
        g.bornPointSpaceX = *x;
        if (auto y = ParseInt32(bornPointSpaceYStr)) g.bornPointSpaceY = *y;
    }
    // The spacings must be set before this call; the repaint and the count follow it so that they
    // reflect the new points.
    Generate();
    RepaintTexture();
    g.UpdateShowBornPoint();
    PrintBornPointCount();
}

void BornPointViewBase::PrintBornPointCount() {
    Generator().PrintBornPointCount();
}

ShowCreateBornPointView& ShowCreateBornPointView::Instance() {
    static ShowCreateBornPointView instance;
    return instance;
}
// Has to name the same model as Generate(), or the spacings would be set on one generator and the
// points made by another.
BornPointGenerator& ShowCreateBornPointView::Generator() {
    return GetBornModel();
}
void ShowCreateBornPointView::Generate() {
    GetBornModel().CreateBornPointPointFun();
}
void ShowCreateBornPointView::RepaintTexture() {
    GetArtModel().UpdateBornPointTex();
}

ShowCreateSecBornPointView& ShowCreateSecBornPointView::Instance() {
    static ShowCreateSecBornPointView instance;
    return instance;
}
BornPointGenerator& ShowCreateSecBornPointView::Generator() {
    return GetSecBornModel();
}
void ShowCreateSecBornPointView::Generate() {
    GetSecBornModel().CreateBornPointPointFun();
}
void ShowCreateSecBornPointView::RepaintTexture() {
    GetArtModel().UpdateSecBornPointTex();
}

}  // namespace VorlinMapEditor
