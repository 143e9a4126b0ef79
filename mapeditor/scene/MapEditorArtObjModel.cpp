#include "mapeditor/scene/MapEditorArtObjModel.h"

#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Application.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/resources/EditorAssets.h"
#include "foundation/FileManager.h"
#include "mapeditor/grid/CommonUtil.h"
#include "mapeditor/model/MapEditorModel.h"
#include "mapeditor/model/MapEditorResModel.h"

namespace VorlinMapEditor {

using Engine::Color;

namespace {
std::shared_ptr<Engine::Texture> PointTexture(std::int32_t w, std::int32_t h) {
    auto t = Engine::Texture::Create(std::max(0, w), std::max(0, h));
    t->filterMode = Engine::Texture::FilterMode::Point;
    return t;
}
// Plain layers cover the map's own cells; margin layers the map with its margins.
void Plain(Engine::Texture* t, std::int32_t x, std::int32_t y, Color c) {
    CommonUtil::SetColToTexToRealPos(t, x, y, c, false);
}
void Margin(Engine::Texture* t, std::int32_t x, std::int32_t y, Color c) {
    CommonUtil::SetColToTex(t, x, y, c, false);
}
void Apply(const std::shared_ptr<Engine::Texture>& t) {
    if (t) t->Apply();
}
}  // namespace

MapEditorArtObjModel& MapEditorArtObjModel::Instance() {
    static MapEditorArtObjModel instance;
    return instance;
}

MapEditorModel& MapEditorArtObjModel::GetModel() {
    return MapEditorModel::Instance();
}
MapEditorResModel& MapEditorArtObjModel::GetResModel() {
    return MapEditorResModel::Instance();
}

void MapEditorArtObjModel::CreateAllTex() {
    MapEditorModel& m = GetModel();
    std::int32_t w = m.maxWidth(), h = m.maxHeight();
    areaMapTex = PointTexture(w, h);
    riverMapTex = PointTexture(m.realWidth, m.realHeight);
    roadMapTex = PointTexture(m.realWidth, m.realHeight);
    hillMapTex = PointTexture(m.realWidth, m.realHeight);
    resMapTex = PointTexture(w, h);
    buildMapTex = PointTexture(w, h);
    bornPointTex = PointTexture(w, h);
    secBornPointTex = PointTexture(w, h);
    yijunMapTex = PointTexture(w, h);
}

namespace {
// One layer picture written a cell row at a time: cell (x, y) is pixel (x + offset, height - 1 - y - offset).
struct LayerRows {
    Engine::Texture* tex;
    std::int32_t offset;
    Engine::Color32* row = nullptr;
    void SetRow(std::int32_t y) {
        row = nullptr;
        if (!tex) return;
        std::int32_t py = tex->height() - 1 - (y + offset);
        if (py >= 0 && py < tex->height())
            row = tex->GetPixelData().data() + static_cast<std::size_t>(py) * tex->width();
    }
    void Put(std::int32_t x, Engine::Color32 c) {
        std::int32_t px = x + offset;
        if (row && px >= 0 && px < tex->width()) row[px] = c;
    }
};
}  // namespace

void MapEditorArtObjModel::UpdateAllTexColor() {
    MapEditorModel& m = GetModel();
    if (!areaMapTex) areaMapTex = PointTexture(m.maxWidth(), m.maxHeight());
    using Engine::Color32;
    const Color32 clear = CommonUtil::ToPixel(colorClear), river = CommonUtil::ToPixel(colorRiver),
                  road = CommonUtil::ToPixel(colorRoad), hill = CommonUtil::ToPixel(colorHill),
                  res = CommonUtil::ToPixel(colorRes), fort = CommonUtil::ToPixel(colorYaoSai),
                  build = CommonUtil::ToPixel(colorBuilding), born = CommonUtil::ToPixel(colorBornPoint),
                  camp = CommonUtil::ToPixel(colorYiJun), white = CommonUtil::ToPixel({1, 1, 1, 1});
    const std::int32_t margin = CommonUtil::offsetWidth;
    LayerRows area{areaMapTex.get(), 0}, riverL{riverMapTex.get(), margin}, roadL{roadMapTex.get(), margin},
        hillL{hillMapTex.get(), margin}, resL{resMapTex.get(), 0}, buildL{buildMapTex.get(), 0},
        bornL{bornPointTex.get(), 0}, secL{secBornPointTex.get(), 0}, campL{yijunMapTex.get(), 0};
    LayerRows* layers[] = {&area, &riverL, &roadL, &hillL, &resL, &buildL, &bornL, &secL, &campL};
    // Neighbouring cells mostly share a county: its colour is looked up once per run of cells.
    std::int32_t lastBig = 0, lastSmall = 0;
    Color32 lastCounty = white;
    bool hasLast = false;
    for (std::int32_t y = m.mapMinY; y < m.mapMaxY; ++y) {
        for (LayerRows* l : layers) l->SetRow(y);
        for (std::int32_t x = m.mapMinX; x < m.mapMaxX; ++x) {
            const GridEditorInfo* g = m.GetGridInfoByXY(x, y);
            if (!g) {
                // The area pixel keeps its colour.
                for (LayerRows* l : layers)
                    if (l != &area) l->Put(x, clear);
                continue;
            }
            if (!hasLast || g->bigAreaIndex != lastBig || g->smallAreaIndex != lastSmall) {
                auto county = m.GetSmallArea(g->bigAreaIndex, g->smallAreaIndex);
                lastCounty = county ? CommonUtil::ToPixel(county->GetColor()) : white;
                lastBig = g->bigAreaIndex;
                lastSmall = g->smallAreaIndex;
                hasLast = true;
            }
            area.Put(x, lastCounty);
            riverL.Put(x, g->isRiver ? river : clear);
            roadL.Put(x, g->isRoad ? road : clear);
            hillL.Put(x, g->isHill ? hill : clear);
            resL.Put(x, !g->isRes ? clear : g->resType == 201 ? fort : res);
            buildL.Put(x, g->isBuilding || g->isDock ? build : clear);
            bornL.Put(x, g->isBornPoint ? born : clear);
            secL.Put(x, g->isSecBornPoint ? born : clear);
            campL.Put(x, g->isYiJun ? camp : clear);
        }
    }
    for (auto* t : {&areaMapTex, &riverMapTex, &roadMapTex, &hillMapTex, &resMapTex, &buildMapTex,
                    &bornPointTex, &secBornPointTex, &yijunMapTex})
        Apply(*t);
}

void MapEditorArtObjModel::UpdateAreaColorTex() {
    MapEditorModel& m = GetModel();
    if (!areaMapTex) areaMapTex = PointTexture(m.maxWidth(), m.maxHeight());
    for (std::int32_t x = 0; x < m.maxWidth(); ++x)
        for (std::int32_t y = 0; y < m.maxHeight(); ++y)
            if (GridEditorInfo* g = m.GetGridInfoByXY(x, y)) {
                auto county = m.GetSmallArea(g->bigAreaIndex, g->smallAreaIndex);
                Plain(areaMapTex.get(), x, y, county ? county->GetColor() : Color{1, 1, 1, 1});
            }
    Apply(areaMapTex);
}

void MapEditorArtObjModel::UpdateRiverTexColor() {
    if (!riverMapTex) return;
    MapEditorModel& m = GetModel();
    for (std::int32_t px = 0; px < riverMapTex->width(); ++px)
        for (std::int32_t py = 0; py < riverMapTex->height(); ++py) {
            std::int32_t x = px - CommonUtil::offsetWidth, y = py - CommonUtil::offsetHeight;
            GridEditorInfo* g = m.GetGridInfoByXY(x, y);
            Margin(riverMapTex.get(), x, y, g && g->isRiver ? colorRiver : colorClear);
        }
    Apply(riverMapTex);
}

void MapEditorArtObjModel::UpdateBornPointTex() {
    MapEditorModel& m = GetModel();
    for (std::int32_t x = 0; x < m.maxWidth(); ++x)
        for (std::int32_t y = 0; y < m.maxHeight(); ++y) {
            GridEditorInfo* g = m.GetGridInfoByXY(x, y);
            Plain(bornPointTex.get(), x, y, g && g->isBornPoint ? colorBornPoint : colorClear);
        }
    Apply(bornPointTex);
}

void MapEditorArtObjModel::UpdateSecBornPointTex() {
    MapEditorModel& m = GetModel();
    for (std::int32_t x = 0; x < m.maxWidth(); ++x)
        for (std::int32_t y = 0; y < m.maxHeight(); ++y) {
            GridEditorInfo* g = m.GetGridInfoByXY(x, y);
            Plain(secBornPointTex.get(), x, y, g && g->isSecBornPoint ? colorBornPoint : colorClear);
        }
    Apply(secBornPointTex);
}

void MapEditorArtObjModel::SetRiverColor(std::int32_t x, std::int32_t y, bool isRiver) {
    if (GridEditorInfo* g = GetModel().GetGridInfoByXY(x, y)) g->isRiver = isRiver;
    Margin(riverMapTex.get(), x, y, isRiver ? colorRiver : colorClear);
    isRiverTexDirty = true;
}

void MapEditorArtObjModel::SetRiverColorRow(std::int32_t y, std::int32_t x0, std::int32_t x1, bool isRiver) {
    if (x0 > x1) return;
    GetModel().ForRowCells(y, x0, x1, [isRiver](std::int32_t, GridEditorInfo& g) { g.isRiver = isRiver; });
    static const Engine::Color32 river = CommonUtil::ToPixel(colorRiver),
                                 clear = CommonUtil::ToPixel(colorClear);
    CommonUtil::FillRowToTexToRealPos(riverMapTex.get(), x0 + CommonUtil::offsetWidth,
                                      x1 + CommonUtil::offsetWidth, y + CommonUtil::offsetHeight,
                                      isRiver ? river : clear);
    isRiverTexDirty = true;
}

void MapEditorArtObjModel::SetRoadColor(std::int32_t x, std::int32_t y, bool isRoad) {
    Margin(roadMapTex.get(), x, y, isRoad ? colorRoad : colorClear);
    isRoadTexDirty = true;
}

void MapEditorArtObjModel::SetHillColorByBrush(std::int32_t x, std::int32_t y, std::int32_t minX,
                                               std::int32_t maxX, std::int32_t minY, std::int32_t maxY,
                                               float halfSize, bool isHill) {
    for (std::int32_t cx = minX; cx <= maxX; ++cx)
        for (std::int32_t cy = minY; cy <= maxY; ++cy) {
            float dx = static_cast<float>(cx - x), dy = static_cast<float>(cy - y);
            if (dx * dx + dy * dy > halfSize * halfSize) continue;
            if (GridEditorInfo* g = GetModel().GetGridInfoByXY(cx, cy)) g->isHill = isHill;
            Margin(hillMapTex.get(), cx, cy, isHill ? colorHill : colorClear);
        }
    isHillTexDirty = true;
    isHillChangeDirty = true;
}

void MapEditorArtObjModel::SetResColor(std::int32_t x, std::int32_t y, std::int32_t resType,
                                       std::int32_t level, GridEditorInfo& info) {
    if (resType == 101) {
        info.isOpenSpace = true;
        return;
    }
    if (resType != 0) {
        const ResConfigData* row = GetResModel().GetResConfigById(resType);
        if (!row) return;
        info.isRes = true;
        info.resType = row->resType;
    } else {
        const auto* rows = GetResModel().GetResConfigByLevel(level);
        if (!rows || rows->empty()) return;
        const ResConfigData& row =
            (*rows)[static_cast<std::size_t>(Engine::Random::Range(0, static_cast<int>(rows->size())))];
        info.isRes = true;
        info.resType = row.id;
    }
    Plain(resMapTex.get(), x, y, colorRes);
}

void MapEditorArtObjModel::SeGridColorByResId(std::int32_t x, std::int32_t y, std::int32_t resId) {
    Plain(resMapTex.get(), x, y, resId == 201 ? colorYaoSai : colorRes);
}

void MapEditorArtObjModel::RemoveAllResColor() {
    if (!resMapTex) return;
    std::vector<Engine::Color32> clear(static_cast<std::size_t>(resMapTex->width()) * resMapTex->height(),
                                       Engine::Color32{0, 0, 0, 0});
    resMapTex->SetPixels32(clear);
    resMapTex->Apply();
}

void MapEditorArtObjModel::ApplyResTex() {
    Apply(resMapTex);
}
void MapEditorArtObjModel::ApplyBuildTex() {
    Apply(buildMapTex);
}

void MapEditorArtObjModel::SetBuildColor(const std::vector<GridPoint>& points) {
    for (GridPoint p : points) {
        if (GridEditorInfo* g = GetModel().GetGridInfoByXY(p.x, p.y)) g->isBuilding = true;
        Plain(buildMapTex.get(), p.x, p.y, colorBuilding);
    }
    Apply(buildMapTex);
}

void MapEditorArtObjModel::SetOneBuildColor(std::int32_t x, std::int32_t y) {
    Plain(buildMapTex.get(), x, y, colorBuilding);
}

void MapEditorArtObjModel::RemoveBuildColor(const MapBuildingData& building) {
    if (building.area)
        for (GridPoint p : *building.area) Plain(buildMapTex.get(), p.x, p.y, colorClear);
    Apply(buildMapTex);
}

void MapEditorArtObjModel::RemoveDockColor(const MapDockData& dock) {
    for (const auto* l : {&dock.area, &dock.river})
        if (*l)
            for (GridPoint p : **l) Plain(buildMapTex.get(), p.x, p.y, colorClear);
    Apply(buildMapTex);
}

void MapEditorArtObjModel::PaintYiJun(std::int32_t index, std::int32_t r, bool on) {
    GridPoint c = CommonUtil::GetXYByIndex(index);
    for (GridPoint d : CommonUtil::GetViewFieldList(r, CommonUtil::IsEven(c.x))) {
        std::int32_t x = c.x + d.x, y = c.y + d.y;
        if (GridEditorInfo* g = GetModel().GetGridInfoByXY(x, y)) g->isYiJun = on;
        Plain(yijunMapTex.get(), x, y, on ? colorYiJun : colorClear);
    }
    isYiJunTexDirty = true;
}

void MapEditorArtObjModel::AddYiJun(std::int32_t index, std::int32_t r) {
    PaintYiJun(index, r, true);
}
void MapEditorArtObjModel::RemoveYiJun(std::int32_t index, std::int32_t r) {
    PaintYiJun(index, r, false);
}

void MapEditorArtObjModel::CreateEmptyLandTex() {
    MapEditorModel& m = GetModel();
    landMapTex = Engine::Texture::Create(CommonUtil::landTexMul * (m.mapMaxX - m.mapMinX),
                                         CommonUtil::landTexMul * (m.mapMaxY - m.mapMinY));
    std::vector<Engine::Color32> red(static_cast<std::size_t>(landMapTex->width()) * landMapTex->height(),
                                     Engine::Color32{255, 0, 0, 255});
    landMapTex->SetPixels32(red);
    landMapTex->Apply();
    ShowLandTex();
}

void MapEditorArtObjModel::ShowLandTex() {
    if (!landMapTex) return;
    for (Engine::SceneObject* img : {landMapImg, landMapDecorateImg}) {
        auto* r = img ? img->GetComponent<Engine::Renderer>() : nullptr;
        if (r && r->sharedMaterial()) r->sharedMaterial()->SetMainTexture(landMapTex);
    }
}

Color MapEditorArtObjModel::GetLandTexColor(std::int32_t px, std::int32_t py) const {
    if (!landMapTex) return colorClear;
    return CommonUtil::GetColFromTex(landMapTex.get(), px, py);
}

void MapEditorArtObjModel::SetLandTexColor(std::int32_t px, std::int32_t py, Color colour) {
    CommonUtil::SetColToTexToRealPos(landMapTex.get(), px, py, colour, false);
}

std::vector<std::uint8_t> MapEditorArtObjModel::GetLandTexBytes() const {
    return landMapTex ? landMapTex->EncodeToPNG() : std::vector<std::uint8_t>{};
}

void MapEditorArtObjModel::LoadOrigLandMaskMat() {
    if (auto m = Engine::EditorAssets::Load<Engine::Material>("Assets/Res/mat/landMask.mat"))
        origLandMaskMat = m;
}

std::shared_ptr<Engine::Material> MapEditorArtObjModel::GetLandMaskMatById(std::int32_t id) {
    if (auto it = landMaskMatDict_.find(id); it != landMaskMatDict_.end()) return it->second;
    if (!origLandMaskMat) LoadOrigLandMaskMat();
    if (!origLandMaskMat) return nullptr;
    auto m = origLandMaskMat->Copy();
    switch (id) {
        case 1:
            m->SetColor({1, 0, 0, 1});
            break;
        case 2:
            m->SetColor({0, 1, 0, 1});
            break;
        case 3:
            m->SetColor({0, 0, 1, 1});
            break;
        default:
            m->SetColor({0, 0, 0, 0});
    }
    landMaskMatDict_[id] = m;
    return m;
}

void MapEditorArtObjModel::CheckTexsDirty() {
    ++curDirtyTime;
    if (curDirtyTime > spaceDirtyTime) {
        CheckLandTexDirty();
        curDirtyTime = 0;
    }
}

void MapEditorArtObjModel::CheckLandTexDirty() {
    std::pair<bool*, std::shared_ptr<Engine::Texture>*> order[] = {
        {&isLandTexDirty, &landMapTex}, {&isAreaTexDirty, &areaMapTex}, {&isRiverTexDirty, &riverMapTex},
        {&isRoadTexDirty, &roadMapTex}, {&isHillTexDirty, &hillMapTex}, {&isYiJunTexDirty, &yijunMapTex}};
    for (auto& [flag, tex] : order)
        if (*flag) {
            Apply(*tex);
            *flag = false;
        }
}

void MapEditorArtObjModel::LoadDecorateList() {
    decorateTexDict_.emplace();
    std::string path = Engine::Application::dataPath() + "/Res/MapConfig/unit/decorate/decorate.txt";
    if (!Tools::FileManager::IsFileExists(path)) return;
    std::string text = Tools::FileManager::ReadFileText(path, false);
    if (text.empty()) return;
    auto entries = ReadDecorateCatalogue(text);
    if (!entries) return;
    for (auto& e : *entries) (*decorateTexDict_)[e.id] = std::move(e);
}

const DecorateListData* MapEditorArtObjModel::GetDecorateNameById(std::int32_t id) {
    if (!decorateTexDict_) LoadDecorateList();
    auto it = decorateTexDict_->find(id);
    return it == decorateTexDict_->end() ? nullptr : &it->second;
}

}  // namespace VorlinMapEditor
