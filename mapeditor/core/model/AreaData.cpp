/*
 * Keeps each county's colour in step with a swatch texture, and each state's counties in two
 * views: a map keyed by id for lookup, and a vector sorted by id for display and walking. The
 * vector is built on demand, and adding or removing a county updates both views.
 */
#include "mapeditor/core/model/AreaData.h"

#include <algorithm>

#include "engine/platform/Log.h"
#include "engine/render/Texture.h"

namespace VorlinMapEditor {

// Writes the colour both as a whole and as components. Once isInitColor is set, GetColor returns
// color alone, so later writes to r, g, b or a go unseen.
void SmallAreaData::SetColor(Engine::Color col) {
    color = col;
    r = col.r;
    g = col.g;
    b = col.b;
    a = col.a;
    isInitColor = true;
    CreateTex();
}

Engine::Color SmallAreaData::GetColor() {
    if (!isInitColor) {
        color = {r, g, b, a};
        isInitColor = true;
    }
    return color;
}

// Repaints an existing texture at the size it was created with; texWidth and texHeight count only
// at creation.
void SmallAreaData::CreateTex() {
    if (!tex_) tex_ = Engine::Texture::Create(texWidth, texHeight);
    Engine::Color c = GetColor();
    // Clamps, then rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.7 gives 255.
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    std::vector<Engine::Color32> px(static_cast<std::size_t>(tex_->width()) * tex_->height(),
                                    Engine::Color32{byte(c.r), byte(c.g), byte(c.b), byte(c.a)});
    tex_->SetPixels32(px);
    tex_->Apply();
}

std::shared_ptr<Engine::Texture> SmallAreaData::GetTexture() {
    if (!tex_) CreateTex();
    return tex_;
}

// Lowest free id: with 1, 2 and 4 taken it returns 3, and -1 once 1 to 999 are used up. Nothing is
// reserved.
std::int32_t BigAreaData::GetSmallId() const {
    if (!smallAreas || smallAreas->empty()) return 1;
    for (std::int32_t i = 1; i <= 999; ++i)
        if (!smallAreas->contains(i)) return i;
    return -1;
}

std::vector<std::shared_ptr<SmallAreaData>>* BigAreaData::GetSmallList() {
    if (!smallAreaList_) CreateSmallList();
    return smallAreaList_ ? &*smallAreaList_ : nullptr;
}

void BigAreaData::CreateSmallList() {
    if (!smallAreas || smallAreas->empty()) return;
    smallAreaList_.emplace();
    for (auto& [k, v] : *smallAreas) smallAreaList_->push_back(v);
    SortList();
}

void BigAreaData::SortList() {
    if (!smallAreaList_ || smallAreaList_->size() <= 1) return;
    SortById(*smallAreaList_);
}

void BigAreaData::AddSmallArea(std::shared_ptr<SmallAreaData> data) {
    if (!smallAreas) smallAreas.emplace();
    if (smallAreas->contains(data->id)) {
        Engine::Log::Error("重复小区域id：" + std::to_string(data->id));
        return;
    }
    (*smallAreas)[data->id] = data;
    if (!smallAreaList_) smallAreaList_.emplace();
    smallAreaList_->push_back(std::move(data));
    SortList();
}

std::shared_ptr<SmallAreaData> BigAreaData::GetSmallArea(std::int32_t smallId) const {
    if (!smallAreas) return nullptr;
    auto it = smallAreas->find(smallId);
    return it == smallAreas->end() ? nullptr : it->second;
}

// Skips negative ids: with -1 and 5 present it returns county 5.
std::shared_ptr<SmallAreaData> BigAreaData::GetFirstSmallArea() const {
    if (!smallAreas) return nullptr;
    auto it = smallAreas->lower_bound(0);
    return (it == smallAreas->end() || it->first > 999) ? nullptr : it->second;
}

void BigAreaData::RemoveSmallArea(const std::shared_ptr<SmallAreaData>& data) {
    if (!data) return;
    if (smallAreas) {
        smallAreas->erase(data->id);
    }
    if (smallAreaList_) {
        auto it = std::find(smallAreaList_->begin(), smallAreaList_->end(), data);
        if (it != smallAreaList_->end()) {
            smallAreaList_->erase(it);
            SortList();
        }
    }
}

}  // namespace VorlinMapEditor
