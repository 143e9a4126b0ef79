/*
 * Paints the map's layer pictures from cell data and brush edits, and uploads them in a separate
 * step. CreateAllTex makes the pictures, UpdateAllTexColor fills all nine from the cell flags, and
 * the setters then change single cells or small areas. River, road, hill and camp edits raise a
 * dirty flag that CheckTexsDirty serves on its timer; the resource and building pictures have no
 * such flag and wait for an explicit Apply. The land picture is created and bound to its materials
 * here as well, while land-edge materials and the decoration catalogue are loaded on first
 * request.
 */
#include "mapeditor/scene/MapEditorArtObjModel.h"

#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Application.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/resources/EditorAssets.h"
#include "foundation/FileManager.h"
#include "mapeditor/core/files/MapFilesCtrl.h"
#include "mapeditor/core/model/MapEditorModel.h"
#include "mapeditor/core/model/MapEditorResModel.h"
#include "mapgrid/CommonUtil.h"

namespace VorlinMapEditor {

using Engine::Color;

namespace {
// Negative sizes become 0. Point filtering keeps each cell a sharp square instead of blending it
// with its neighbours.
std::shared_ptr<Engine::Texture> PointTexture(std::int32_t w, std::int32_t h) {
    auto t = Engine::Texture::Create(std::max(0, w), std::max(0, h));
    t->filterMode = Engine::Texture::FilterMode::Point;
    return t;
}
// Plain layers cover the map's own cells; margin layers the map with its margins.
void Plain(Engine::Texture* t, std::int32_t x, std::int32_t y, Color c) {
    CommonUtil::SetColToTexToRealPos(t, x, y, c, false);
}
// Takes cell coordinates, which may be negative inside the margin; the margin offset is added
// further down. Plain needs no offset, since its pictures start at cell 0.
void Margin(Engine::Texture* t, std::int32_t x, std::int32_t y, Color c) {
    CommonUtil::SetColToTex(t, x, y, c, false);
}
// Layers that were not created are skipped, so callers can pass any picture without checking it.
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

// Only river, road and hill get the larger size with margins. Nothing is painted here, so
// UpdateAllTexColor has to follow, and the land picture is made separately by CreateEmptyLandTex.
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
struct LayerRow {
    Engine::Texture* tex;
    std::int32_t offset;
    Engine::Color32* row = nullptr;  // null: the row lies outside the picture
    std::int32_t lo = 0, hi = 0;     // the cells x of the row inside the picture
    void SetRow(std::int32_t y) {
        row = nullptr;
        lo = hi = 0;
        if (!tex) return;
        // Pixel rows run opposite to cell rows. In a picture 120 high with offset 10, cell row -10
        // is pixel row 119, row 0 is 109 and row 109 is 0; row 110 would give -1 and is rejected.
        std::int32_t py = tex->height() - 1 - (y + offset);
        if (py < 0 || py >= tex->height()) return;
        row = tex->GetPixelData().data() + static_cast<std::size_t>(py) * tex->width();
        // The range is half open: width 120 with offset 10 gives lo -10 and hi 110, so the last
        // cell is 109.
        lo = -offset;
        hi = tex->width() - offset;
    }
    void Put(std::int32_t x, Engine::Color32 c) const {
        if (row && x >= lo && x < hi) row[x + offset] = c;
    }
};
}  // namespace

// Rebuilds every layer in one pass over the cells, margins included. Whatever was painted without
// its cell flag being set is lost here. Only the area picture is created on demand; other missing
// layers are skipped.
void MapEditorArtObjModel::UpdateAllTexColor() {
    MapEditorModel& m = GetModel();
    if (!areaMapTex) areaMapTex = PointTexture(m.maxWidth(), m.maxHeight());
    using Engine::Color32;
    const Color32 clear = CommonUtil::ToPixel(colorClear), river = CommonUtil::ToPixel(colorRiver),
                  road = CommonUtil::ToPixel(colorRoad), hill = CommonUtil::ToPixel(colorHill),
                  res = CommonUtil::ToPixel(colorRes), fort = CommonUtil::ToPixel(colorYaoSai),
                  build = CommonUtil::ToPixel(colorBuilding), born = CommonUtil::ToPixel(colorBornPoint),
                  camp = CommonUtil::ToPixel(colorYiJun), white = CommonUtil::ToPixel({1, 1, 1, 1});
    const std::int32_t margin = CommonUtil::offsetWidth, minX = m.mapMinX, maxX = m.mapMaxX;
    // Area, river, road, hill, resource, building, born point, spare born point, camp.
    LayerRow layers[9] = {{areaMapTex.get(), 0},      {riverMapTex.get(), margin}, {roadMapTex.get(), margin},
                          {hillMapTex.get(), margin}, {resMapTex.get(), 0},        {buildMapTex.get(), 0},
                          {bornPointTex.get(), 0},    {secBornPointTex.get(), 0},  {yijunMapTex.get(), 0}};
    // Rows outside a picture are written here in the unchecked run, and never read.
    std::vector<Color32> sink(static_cast<std::size_t>(std::max(0, maxX - minX)));
    // Neighbouring cells mostly share a county: its colour is looked up once per run of cells.
    std::int32_t lastBig = 0, lastSmall = 0;
    Color32 lastCounty = white;
    // Makes the first cell do a real lookup. Without it a first cell with indices 0 and 0 would
    // match the initial values and turn white unasked.
    bool hasLast = false;
    auto county = [&](const GridEditorInfo& g) {
        if (!hasLast || g.bigAreaIndex != lastBig || g.smallAreaIndex != lastSmall) {
            // A county that is not found is remembered as white too, so a run of such cells also
            // costs one lookup.
            auto c = m.GetSmallArea(g.bigAreaIndex, g.smallAreaIndex);
            lastCounty = c ? CommonUtil::ToPixel(c->GetColor()) : white;
            lastBig = g.bigAreaIndex;
            lastSmall = g.smallAreaIndex;
            hasLast = true;
        }
        return lastCounty;
    };
    // The cells at the row ends that some picture does not cover: every write checked.
    auto checked = [&](std::int32_t x, const GridEditorInfo* g) {
        if (!g) {
            // The area pixel keeps its colour.
            for (std::size_t k = 1; k < 9; ++k) layers[k].Put(x, clear);
            return;
        }
        layers[0].Put(x, county(*g));
        layers[1].Put(x, g->isRiver ? river : clear);
        layers[2].Put(x, g->isRoad ? road : clear);
        layers[3].Put(x, g->isHill ? hill : clear);
        // The resource flag decides first: a cell with resType 201 but isRes false is painted
        // clear.
        layers[4].Put(x, !g->isRes ? clear : g->resType == 201 ? fort : res);
        layers[5].Put(x, g->isBuilding || g->isDock ? build : clear);
        layers[6].Put(x, g->isBornPoint ? born : clear);
        layers[7].Put(x, g->isSecBornPoint ? born : clear);
        layers[8].Put(x, g->isYiJun ? camp : clear);
    };
    for (std::int32_t y = m.mapMinY; y < m.mapMaxY; ++y) {
        const MapEditorModel::RowCells cells = m.Row(y);
        // The run [xa, xb) lies inside every picture that has this row; it is written without checks.
        std::int32_t xa = minX, xb = maxX;
        for (LayerRow& l : layers) {
            l.SetRow(y);
            // A picture without this row must not narrow the run. With 100 plain cells and a
            // margin of 10, row -5 exists only in the margin layers, so the run stays -10 to 109.
            if (!l.row) continue;
            // Intersects the ranges of the pictures. In row 5 of the same map the plain layers
            // give 0 to 100 and the margin layers -10 to 110, so the run is [0, 100) and ten cells
            // at either end go through the checked path.
            xa = std::max(xa, l.lo);
            xb = std::min(xb, l.hi);
        }
        // With no common range the run becomes empty at maxX, and the first checked loop then
        // covers the whole row.
        if (xa >= xb) xa = xb = maxX;
        for (std::int32_t x = minX; x < xa; ++x) checked(x, cells.At(x));
        // Each picture's pixel of cell xa + i is p[i].
        Color32* p[9];
        // The sink holds maxX - minX pixels and is entered at xa - minX, so the run cannot pass
        // its end.
        for (std::size_t k = 0; k < 9; ++k)
            p[k] = layers[k].row ? layers[k].row + (xa + layers[k].offset) : sink.data() + (xa - minX);
        Color32 *pa = p[0], *pr = p[1], *pd = p[2], *ph = p[3], *ps = p[4], *pb = p[5], *pn = p[6],
                *pe = p[7], *pc = p[8];
        for (std::int32_t i = 0, n = xb - xa; i < n; ++i) {
            const GridEditorInfo* g = cells.At(xa + i);
            if (!g) {
                // The area pixel pa[i] is left out on purpose, matching the checked path for a
                // missing cell.
                pr[i] = pd[i] = ph[i] = ps[i] = pb[i] = pn[i] = pe[i] = pc[i] = clear;
                continue;
            }
            // Every flag is read before the first pixel store: a byte store may alias the cell.
            const bool isRiver = g->isRiver, isRoad = g->isRoad, isHill = g->isHill, isRes = g->isRes,
                       isFort = g->resType == 201, isBuild = g->isBuilding || g->isDock,
                       isBorn = g->isBornPoint, isSec = g->isSecBornPoint, isCamp = g->isYiJun;
            pa[i] = county(*g);
            pr[i] = isRiver ? river : clear;
            pd[i] = isRoad ? road : clear;
            ph[i] = isHill ? hill : clear;
            ps[i] = !isRes ? clear : isFort ? fort : res;
            pb[i] = isBuild ? build : clear;
            pn[i] = isBorn ? born : clear;
            pe[i] = isSec ? born : clear;
            pc[i] = isCamp ? camp : clear;
        }
        for (std::int32_t x = xb; x < maxX; ++x) checked(x, cells.At(x));
    }
    for (auto* t : {&areaMapTex, &riverMapTex, &roadMapTex, &hillMapTex, &resMapTex, &buildMapTex,
                    &bornPointTex, &secBornPointTex, &yijunMapTex})
        Apply(*t);
}

// Repaints county colours only. Cells that do not exist keep their pixel, and a cell without a
// known county turns white.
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
            // Walks pixels rather than cells so that the margins are repainted too: pixel 0 is
            // cell -offsetWidth. Margin adds the offset back.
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
            // A missing cell counts as no born point and is cleared, unlike in the area picture,
            // where it keeps its colour.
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

// Sets the flag and the pixel together so that a later full repaint gives the same picture. The
// pixel is painted even where no cell exists, and the upload waits for the timer.
void MapEditorArtObjModel::SetRiverColor(std::int32_t x, std::int32_t y, bool isRiver) {
    if (GridEditorInfo* g = GetModel().GetGridInfoByXY(x, y)) g->isRiver = isRiver;
    Margin(riverMapTex.get(), x, y, isRiver ? colorRiver : colorClear);
    isRiverTexDirty = true;
}

void MapEditorArtObjModel::SetRiverColorRow(std::int32_t y, std::int32_t x0, std::int32_t x1, bool isRiver) {
    // Both ends are inclusive: 3 to 5 covers three cells, and equal ends cover one. An empty range
    // returns before the dirty flag is raised.
    if (x0 > x1) return;
    GetModel().ForRowCells(y, x0, x1, [isRiver](std::int32_t, GridEditorInfo& g) { g.isRiver = isRiver; });
    static const Engine::Color32 river = CommonUtil::ToPixel(colorRiver),
                                 clear = CommonUtil::ToPixel(colorClear);
    // This call counts in picture pixels, so the margin is added here by hand, whereas Margin
    // takes plain cell coordinates.
    CommonUtil::FillRowToTexToRealPos(riverMapTex.get(), x0 + CommonUtil::offsetWidth,
                                      x1 + CommonUtil::offsetWidth, y + CommonUtil::offsetHeight,
                                      isRiver ? river : clear);
    isRiverTexDirty = true;
}

// Changes the picture only. The caller has to set the cell's isRoad as well, or the next
// UpdateAllTexColor paints the road away.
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
            // Cuts the square bounds down to a disc, compared in squares to avoid a root. With
            // halfSize 2 the offset (2, 0) gives 4 and is painted, while (2, 1) gives 5 and is
            // skipped.
            if (dx * dx + dy * dy > halfSize * halfSize) continue;
            if (GridEditorInfo* g = GetModel().GetGridInfoByXY(cx, cy)) g->isHill = isHill;
            Margin(hillMapTex.get(), cx, cy, isHill ? colorHill : colorClear);
        }
    isHillTexDirty = true;
    // A second signal beside the upload flag. CheckLandTexDirty does not reset it, so whoever
    // reacts to hill changes has to clear it.
    isHillChangeDirty = true;
}

// Writes the resource into the given cell and paints its pixel. Type 101 only marks open space,
// and type 0 draws a random entry of the given level. If no configuration is found, cell and pixel
// stay as they were. The upload is left to ApplyResTex, so many cells can share one.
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

// Wipes the picture and uploads it at once, but leaves the cells' resource flags alone; a full
// repaint brings back whatever they still say.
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

// Flags and paints all the points first and uploads once at the end, since an upload covers the
// whole picture.
void MapEditorArtObjModel::SetBuildColor(const std::vector<GridPoint>& points) {
    for (GridPoint p : points) {
        if (GridEditorInfo* g = GetModel().GetGridInfoByXY(p.x, p.y)) g->isBuilding = true;
        Plain(buildMapTex.get(), p.x, p.y, colorBuilding);
    }
    Apply(buildMapTex);
}

// Paints one pixel without touching the cell flag or uploading. Finish a batch of these with
// ApplyBuildTex.
void MapEditorArtObjModel::SetOneBuildColor(std::int32_t x, std::int32_t y) {
    Plain(buildMapTex.get(), x, y, colorBuilding);
}

// Clears pixels only. The cells' isBuilding flags must be reset by the caller, or the next full
// repaint shows the building again.
void MapEditorArtObjModel::RemoveBuildColor(const MapBuildingData& building) {
    if (building.area)
        for (GridPoint p : *building.area) Plain(buildMapTex.get(), p.x, p.y, colorClear);
    Apply(buildMapTex);
}

void MapEditorArtObjModel::RemoveDockColor(const MapDockData& dock) {
    // Docks share the building picture. Either list may be absent, so each is tested before it is
    // walked.
    for (const auto* l : {&dock.area, &dock.river})
        if (*l)
            for (GridPoint p : **l) Plain(buildMapTex.get(), p.x, p.y, colorClear);
    Apply(buildMapTex);
}

void MapEditorArtObjModel::PaintYiJun(std::int32_t index, std::int32_t r, bool on) {
    GridPoint c = CommonUtil::GetXYByIndex(index);
    // The offsets depend on whether the centre column is even, because neighbouring columns are
    // staggered; using the wrong parity would shift part of the field.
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
    landMapTex = MapFilesCtrl::MakeEmptyLandPicture(GetModel());
    // The materials still point at the previous picture, so the new one has to be bound again.
    ShowLandTex();
}

void MapEditorArtObjModel::ShowLandTex() {
    if (!landMapTex) return;
    for (Engine::SceneObject* img : {landMapImg, landMapDecorateImg}) {
        auto* r = img ? img->GetComponent<Engine::Renderer>() : nullptr;
        if (r && r->sharedMaterial()) r->sharedMaterial()->SetMainTexture(landMapTex);
    }
}

std::int32_t MapEditorArtObjModel::GetLandTypeAt(std::int32_t x, std::int32_t y) const {
    return MapFilesCtrl::LandTypeAt(landMapTex.get(), x, y);
}

// Takes pixel coordinates of the land picture, not cells as GetLandTypeAt does. Without a picture
// the answer is the clear colour.
Color MapEditorArtObjModel::GetLandTexColor(std::int32_t px, std::int32_t py) const {
    if (!landMapTex) return colorClear;
    return CommonUtil::GetColFromTex(landMapTex.get(), px, py);
}

// Raises no dirty flag, so the timer uploads the change only if the caller sets isLandTexDirty.
void MapEditorArtObjModel::SetLandTexColor(std::int32_t px, std::int32_t py, Color colour) {
    CommonUtil::SetColToTexToRealPos(landMapTex.get(), px, py, colour, false);
}

std::vector<std::uint8_t> MapEditorArtObjModel::GetLandTexBytes() const {
    return landMapTex ? landMapTex->EncodeToPNG() : std::vector<std::uint8_t>{};
}

// A failed load leaves the current material in place.
void MapEditorArtObjModel::LoadOrigLandMaskMat() {
    if (auto m = Engine::EditorAssets::Load<Engine::Material>("Assets/Res/mat/landMask.mat"))
        origLandMaskMat = m;
}

// Each id gets its own tinted copy, made once and then shared by all callers, so changing a
// returned material changes it for everyone using that id. The original stays untinted. If the
// original cannot be loaded the result is null and is not cached, so a later call tries again.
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
        // Other ids get a fully transparent copy, cached under their own id like the rest.
        default:
            m->SetColor({0, 0, 0, 0});
    }
    landMaskMatDict_[id] = m;
    return m;
}

void MapEditorArtObjModel::CheckTexsDirty() {
    ++curDirtyTime;
    // With the default of 15, calls 1 to 15 only count; the 16th makes the counter 16, uploads and
    // starts again from 0. This gathers the edits of several frames into one upload.
    if (curDirtyTime > spaceDirtyTime) {
        CheckLandTexDirty();
        curDirtyTime = 0;
    }
}

void MapEditorArtObjModel::CheckLandTexDirty() {
    // Pairs of pointers to the members themselves, so that clearing a flag in the loop reaches the
    // object and not a copy. A new timed layer needs an entry here.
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
    // Creates the empty map before anything can fail. A missing or unreadable catalogue then
    // counts as loaded, so lookups find nothing instead of reading the disk again each time.
    decorateTexDict_.emplace();
    std::string path = Engine::Application::dataPath() + "/Res/MapConfig/unit/decorate/decorate.txt";
    if (!Tools::FileManager::IsFileExists(path)) return;
    std::string text = Tools::FileManager::ReadFileText(path, false);
    if (text.empty()) return;
    auto entries = ReadDecorateCatalogue(text);
    if (!entries) return;
    // If an id occurs twice, the later entry replaces the earlier one.
    for (auto& e : *entries) (*decorateTexDict_)[e.id] = std::move(e);
}

// Loads the catalogue on first use and returns null for an unknown id. The pointer leads into the
// map and is valid until LoadDecorateList runs again, which discards the old entries.
const DecorateListData* MapEditorArtObjModel::GetDecorateNameById(std::int32_t id) {
    if (!decorateTexDict_) LoadDecorateList();
    auto it = decorateTexDict_->find(id);
    return it == decorateTexDict_->end() ? nullptr : &it->second;
}

}  // namespace VorlinMapEditor
