#pragma once
// The "出生点" and "备用点" tabs: lattice spacing fields, the allowed-areas text, generate-and-count and
// count buttons. One instance each; drawn on the main thread in the GUI pass.

#include <string>

#include "mapeditor/core/model/MapEditorBornpointModel.h"
#include "mapeditor/scene/EditorBaseView.h"

namespace VorlinMapEditor {

class BornPointGenerator;

class BornPointViewBase : public EditorBaseView {
  public:
    std::string canCreateBornPointAreaListStr;
    std::string bornPointSpaceXStr;
    std::string bornPointSpaceYStr;

    virtual ~BornPointViewBase() = default;
    void ShowUI();
    // Parses the spacings (keeping earlier ones on failure), generates, repaints, refreshes, prints.
    void ShowBornPoint();
    void PrintBornPointCount();

  protected:
    BornPointViewBase(const char* title, std::string areas, std::string sx, std::string sy)
        : canCreateBornPointAreaListStr(std::move(areas)),
          bornPointSpaceXStr(std::move(sx)),
          bornPointSpaceYStr(std::move(sy)),
          title_(title) {}
    virtual BornPointGenerator& Generator() = 0;
    virtual void Generate() = 0;
    virtual void RepaintTexture() = 0;

  private:
    const char* title_;
};

class ShowCreateBornPointView : public BornPointViewBase {
  public:
    static ShowCreateBornPointView& Instance();
    ShowCreateBornPointView()
        : BornPointViewBase("常规出生点", BornPointGenerator::kDefaultAreaText, "7", "7") {}

  protected:
    BornPointGenerator& Generator() override;
    void Generate() override;
    void RepaintTexture() override;
};

class ShowCreateSecBornPointView : public BornPointViewBase {
  public:
    static ShowCreateSecBornPointView& Instance();
    ShowCreateSecBornPointView()
        : BornPointViewBase("备用出生点", BornPointGenerator::kDefaultSpareAreaText, "3", "4") {}

  protected:
    BornPointGenerator& Generator() override;
    void Generate() override;
    void RepaintTexture() override;
};

}  // namespace VorlinMapEditor
