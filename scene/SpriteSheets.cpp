/*
 * Steps sprite-sheet clips by adding frame time times speed to a float sum, whose floor is the
 * frame handed to the shader. The index is rewritten when that whole number differs from the
 * stored one, not on each update. Running past the last frame wraps or ends the play, and ending
 * means a callback, a swap of visible objects or a play count, depending on the component. The
 * remaining two components have no clock and derive cell sizes or UV rectangles from a grid.
 */
#include "scene/SpriteSheets.h"

#include <cmath>
#include <limits>

#include "engine/core/SceneObject.h"
#include "engine/loop/Time.h"
#include "engine/platform/Log.h"
#include "engine/ui/RectTransform.h"

namespace Zentho {

namespace {
// The frame a running sum stands for, saturated at the int range; a sum that is no number is past every
// last frame, so the play ends instead of running for ever.
int FrameOf(float sum) {
    if (!(sum == sum)) return std::numeric_limits<int>::max();
    const float f = std::floor(sum);
    // 2147483648.0f is 2^31, one above the int maximum; casting a value outside the int range is
    // undefined. The lower test is strict because -2^31 itself fits.
    if (f >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (f < -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(f);
}

float Dt() {
    return static_cast<float>(Engine::Time::deltaTime());
}
}  // namespace

// Ids count from 1 and index five parallel arrays at id - 1, with each size tested before its
// element is read. Zeros are refused because SetParams divides by the tile counts and a speed of 0
// would hold frame 1 for ever.
bool BattleReviewArmyCtrl::CheckCanPlay(int id) const {
    if (id < 1) return false;
    const auto i = static_cast<std::size_t>(id - 1);
    return i < texs.size() && texs[i] && i < tileX.size() && tileX[i] != 0 && i < tileY.size() &&
           tileY[i] != 0 && i < maxFrames.size() && maxFrames[i] != 0 && i < speed.size() && speed[i] != 0;
}

void BattleReviewArmyCtrl::PlayLoop(int id) {
    Play(id, true, nullptr);
}

void BattleReviewArmyCtrl::PlayOnce(int id, BattleReviewActionCallBack cb) {
    Play(id, false, std::move(cb));
}

// A refused id leaves a running play as it was and drops the new callback uncalled. An accepted
// one starts over and replaces the earlier callback.
void BattleReviewArmyCtrl::Play(int id, bool loop, BattleReviewActionCallBack cb) {
    if (!CheckCanPlay(id)) return;
    curIndex = id;
    // SetParams writes to mat without a null test, so the material has to exist first.
    CheckMaterial();
    SetParams(id);
    isLoop = loop;
    isPlaying = true;
    curFrame = 0;
    oldFrame = 1;
    callback = std::move(cb);
    SetIndex(1);
}

void BattleReviewArmyCtrl::CheckMaterial() {
    if (mat) return;
    // The engine's shader lookup by name; the UI loader's preloaded shader would take its place.
    mat = Engine::Material::Create(shaderName);
    if (auto* i = img.get()) i->material = mat;
}

void BattleReviewArmyCtrl::SetParams(int id) {
    const auto i = static_cast<std::size_t>(id - 1);
    curSpeed = speed[i];
    auto* image = img.get();
    if (image) image->texture = texs[i];
    mat->SetFloat("_SizeX", static_cast<float>(tileX[i]));
    mat->SetFloat("_SizeY", static_cast<float>(tileY[i]));
    curMaxFrame = maxFrames[i];
    if (image)
        if (auto* rt = Engine::RectTransform::Of(image)) {
            // The image takes the size of one cell: a 1024 wide sheet with 8 columns at scaleSize
            // 1 gives a width of 128.
            const float w = static_cast<float>(texs[i]->width()) / static_cast<float>(tileX[i]) * scaleSize;
            const float h = static_cast<float>(texs[i]->height()) / static_cast<float>(tileY[i]) * scaleSize;
            rt->SetSizeDelta({w, h});
        }
}

void BattleReviewArmyCtrl::SetIndex(float f) {
    if (mat) mat->SetFloat("_index", f);
}

void BattleReviewArmyCtrl::Update() {
    if (isPlaying) CheckPlay();
}

void BattleReviewArmyCtrl::OnOutsideUpdate() {
    if (isPlaying) CheckPlay();
}

// The sum starts at 1 and the play is over when its floor exceeds curMaxFrame, so the last frame
// gets its full time: 10 frames at a combined speed of 10 run from 1 to 11, about one second.
void BattleReviewArmyCtrl::CheckPlay() {
    oldFrame += Dt() * curSpeed * speedMul;
    const float f = std::floor(oldFrame);
    if (f > curMaxFrame) {
        if (!isLoop) {
            SetIndex(curMaxFrame);
            // Cleared before the callback; clearing it afterwards would stop a play begun inside
            // the callback.
            isPlaying = false;
            if (callback) callback(curIndex);
            return;
        }
        // A wrap shows frame 1, as the start of a play does (frames count from 1).
        oldFrame = 1;
        curFrame = 1;
        SetIndex(1);
        return;
    }
    if (f != curFrame) {
        curFrame = f;
        SetIndex(f);
    }
}

Engine::Renderer* ViewFieldAnimCtrl::GetRender() {
    if (!render_) render_ = sceneObject()->GetComponent<Engine::Renderer>();
    return render_.get();
}

void ViewFieldAnimCtrl::SetMatFrame(int f) {
    auto* r = GetRender();
    if (!r) return;
    if (auto m = r->material()) m->SetInt("_index", f);
}

void ViewFieldAnimCtrl::ShowViewFieldGo(bool show) {
    if (auto* go = viewFieldGo.get()) go->SetActive(show);
}

void ViewFieldAnimCtrl::ShowAnimRender(bool show) {
    if (auto* r = GetRender()) r->SetEnabled(show);
}

void ViewFieldAnimCtrl::Play(int start, int end) {
    ShowViewFieldGo(false);
    ShowAnimRender(true);
    curStart = start;
    curEnd = end;
    SetMatFrame(start);
    isPlaying = true;
    curFrame = curStart;
    curFrameF = static_cast<float>(curStart);
}

void ViewFieldAnimCtrl::PlayAnim1() {
    Play(anim1Start, anim1End);
}
void ViewFieldAnimCtrl::PlayAnim2() {
    Play(anim2Start, anim2End);
}

void ViewFieldAnimCtrl::PlayAnim1End() {
    curStart = anim1Start;
    curEnd = anim1End;
    SetMatFrame(anim1End);
    isPlaying = false;
    curFrame = anim1End;
    curFrameF = static_cast<float>(anim1End);
    ShowViewFieldGo(true);
    ShowAnimRender(false);
}

void ViewFieldAnimCtrl::PlayAnim2End() {
    curStart = anim2Start;
    curEnd = anim2End;
    SetMatFrame(anim2End);
    isPlaying = false;
    curFrame = anim2End;
    curFrameF = static_cast<float>(anim2End);
    ShowAnimRender(false);
}

void ViewFieldAnimCtrl::Stop() {
    isPlaying = false;
    curFrameF = 1;
    curFrame = 1;
    SetMatFrame(1);
}

// A frame outside the clip isn't sent to the shader but ends the play. For a clip of 1 to 10,
// reaching 11 makes OnPlayComplete hide the renderer while it still shows 10.
void ViewFieldAnimCtrl::Update() {
    if (!isPlaying) return;
    if (curFrame <= curEnd) {
        curFrameF += Dt() * speed;
        const int f = FrameOf(curFrameF);
        if (f == curFrame) return;
        curFrame = f;
        // A play running backwards past frame 0 (a negative speed) ends as one past its last frame does.
        if (f >= 0 && f <= curEnd) {
            SetMatFrame(f);
            return;
        }
    }
    isPlaying = false;
    OnPlayComplete();
}

void ViewFieldAnimCtrl::OnPlayComplete() {
    // The clip is recognised by its end frame, so the two clips need different ends: with the
    // defaults, 10 shows viewFieldGo and 20 hides it.
    ShowViewFieldGo(curEnd == anim1End);
    ShowAnimRender(false);
}

void MeshSpriteCtrl::Start() {
    if (auto* r = sceneObject()->GetComponent<Engine::Renderer>()) mat = r->material();
    SetMatFrame(curFrame);
}

void MeshSpriteCtrl::InitData() {
    if (!mat)
        if (auto* r = sceneObject()->GetComponent<Engine::Renderer>()) mat = r->material();
    curPlayCount = 0;
    curFrameF = 1;
    curFrame = 1;
    SetMatFrame(1);
}

void MeshSpriteCtrl::SetMatFrame(int f) {
    if (mat) mat->SetInt("_index", f);
}

void MeshSpriteCtrl::CheckPlay() {
    if (!isLoop && curPlayCount >= maxPlayCount) return;
    curFrameF += Dt() * speed;
    const int f = FrameOf(curFrameF);
    if (f == curFrame) return;
    curFrame = f;
    // Backwards past frame 0 (a negative speed, -inf from its data) counts as a play that ended.
    if (f >= 0 && f <= maxFrame) {
        SetMatFrame(f);
        return;
    }
    // With maxPlayCount 2, the first overrun finds count 0 and rewinds to frame 1; the second
    // finds 1, leaves the last frame on screen and raises the count to 2, which stops further
    // steps.
    if (isLoop || curPlayCount < maxPlayCount - 1) {
        curFrameF = 1;
        curFrame = 1;
        SetMatFrame(1);
    }
    ++curPlayCount;
}

float MapMeshAnimCtrl::GetWidth(const Engine::Texture* t, int num) {
    return t && num > 0 ? static_cast<float>(t->width()) / static_cast<float>(num) : 0.f;
}

float MapMeshAnimCtrl::GetHeight(const Engine::Texture* t, int num) {
    return t && num > 0 ? static_cast<float>(t->height()) / static_cast<float>(num) : 0.f;
}

void MapMeshAnimCtrl::SetVertices(std::vector<Engine::Vec3>& v, float w, float h) {
    // Pixels at 100 per unit, centred on the origin.
    const float hw = w / 100 / 2, hh = h / 100 / 2;
    // The corner order, bottom left, top left, top right, bottom right, has to match the uv and
    // triangle lists in cachedMesh. 200 by 100 pixels reach 1 unit sideways and 0.5 up and down.
    v = {{-hw, -hh, 0}, {-hw, hh, 0}, {hw, hh, 0}, {hw, -hh, 0}};
}

std::shared_ptr<Engine::Mesh> MapMeshAnimCtrl::cachedMesh() {
    if (m_Mesh) return m_Mesh;
    m_Mesh = Engine::Mesh::Create();
    m_Mesh->SetName("Mesh");
    SetVertices(m_Mesh->vertices, 0, 0);
    m_Mesh->uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    m_Mesh->colors.assign(4, Engine::Color{1, 1, 1, 1});
    m_Mesh->triangles = {0, 1, 2, 0, 2, 3};
    auto* filter = sceneObject()->GetComponent<Engine::MeshFilter>();
    if (!filter) filter = sceneObject()->AddComponent<Engine::MeshFilter>();
    filter->sharedMesh = m_Mesh;
    return m_Mesh;
}

// The red and green channels carry the column and row counts as floor(channel * 255), so 1.0 means
// 255 cells; a 1020 pixel wide texture then gives 4 pixel cells, 0.04 units.
void MapMeshAnimCtrl::Update() {
    auto mesh = cachedMesh();
    if (m_Texture != m_PreviousTexture || m_Color.r != m_PreviousColor.r || m_Color.g != m_PreviousColor.g) {
        const float w = GetWidth(m_Texture.get(), static_cast<int>(std::floor(m_Color.r * 255)));
        const float h = GetHeight(m_Texture.get(), static_cast<int>(std::floor(m_Color.g * 255)));
        SetVertices(mesh->vertices, w, h);
        mesh->RecalculateBounds();
        if (auto* r = sceneObject()->GetComponent<Engine::Renderer>()) {
            Engine::MaterialPropertyBlock block;
            r->GetPropertyBlock(block);
            if (m_Texture)
                block.SetTexture("_MainTex", m_Texture);
            else
                block.Clear();
            r->SetPropertyBlock(block);
        }
        m_PreviousTexture = m_Texture;
    }
    // The old colour is replaced after the size test above has used it; blue and alpha changes
    // reach the vertex colours without resizing the quad.
    if (!(m_Color == m_PreviousColor)) {
        mesh->colors.assign(4, m_Color);
        m_PreviousColor = m_Color;
    }
}

void ShowSingleFrame::ShowFrameIdx() {
    auto* image = sceneObject()->GetComponent<Engine::RawImage>();
    if (!image) return;
    const int r = 行数, c = 列数, n = m_Index;
    if (r <= 0 || c <= 0 || static_cast<long long>(r) * c < n || n < 1) return;
    const int row = static_cast<int>(std::ceil(static_cast<float>(n) / static_cast<float>(c)));
    const int column = (n - 1) % c;
    // Cells count from the top left while v grows upwards, hence r - row. With r 2, c 4 and index
    // 6, row is 2 and column 1, giving x 0.25, y 0, width 0.25 and height 0.5.
    image->uvRect = {static_cast<float>(column) / static_cast<float>(c),
                     static_cast<float>(r - row) / static_cast<float>(r), 1.f / static_cast<float>(c),
                     1.f / static_cast<float>(r)};
    Engine::Log::Info(std::to_string(row));
}

}  // namespace Zentho
