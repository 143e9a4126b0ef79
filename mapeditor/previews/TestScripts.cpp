/*
 * Independent scene components that drive animators, a tween sequence and a renderer's sorting
 * order. Most look up what they need in Start and then act from Update, the GUI or a button
 * handler. A missing animator, sequence or renderer turns the matching action into a no-op.
 */
#include "mapeditor/previews/TestScripts.h"

#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/gui/Gui.h"
#include "engine/loop/Time.h"
#include "engine/platform/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"

namespace {
// Components of `root`'s children, depth first (the root itself excluded).
template <class T>
void Collect(Engine::Transform* t, std::vector<T*>& out, bool firstOnly) {
    for (int i = 0; i < t->childCount(); ++i) {
        Engine::Transform* c = t->Child(i);
        for (T* comp : c->sceneObject()->template GetComponents<T>()) {
            out.push_back(comp);
            if (firstOnly) return;
        }
        Collect(c, out, firstOnly);
        // The return above leaves only the inner call, so this test passes the stop up through
        // each level. With firstOnly set, out must start empty or the walk ends after the first
        // child.
        if (firstOnly && !out.empty()) return;
    }
}
}  // namespace

void TestSoldierMovingAnimation::OnGUI() {
    // Each label doubles as the name of the animator state to play.
    for (const char* s : {"1", "2", "3", "4", "5", "6"})
        if (Engine::Gui::LayoutButton(s)) Animate(s);
}

void TestSoldierMovingAnimation::Animate(const std::string& stateName) {
    if (_animator) _animator->Play(stateName, 0, 0);
}

void testAnimationUIScript::Start() {
    // A list filled in beforehand is kept; the child search runs only when it is empty.
    if (animations.empty()) Collect(transform(), animations, false);
    if (!sequence) sequence = std::make_shared<Engine::TweenSequence>();
    if (!uiBgObj) uiBgObj = Engine::SceneObject::Find("uiBg");
    for (auto* a : animations) sequence->Append(a->tween);
    // The callback holds a plain this, so the sequence must not complete after the component is
    // gone.
    sequence->OnComplete([this] { ResetToInitialState(); });
}

void testAnimationUIScript::Update() {
    // The sequence is stepped by hand here, once per update with the frame's delta time.
    if (sequence) sequence->Step(static_cast<float>(Engine::Time::deltaTime()));
}

void testAnimationUIScript::ResetToInitialState() {
    if (sequence) sequence->Rewind(true);
    Engine::Log::Info("ResetToInitialState");
}

void testAnimationUIScript::OnBtnClick() {
    Engine::Log::Info("OnBtnClick.");
    if (sequence) sequence->Restart(true);
}

void testAnimationUIScript::OnRestart() {
    Engine::Log::Info("OnRestart");
}

void testAnimator::Start() {
    std::vector<Engine::Animator*> found;
    Collect(transform(), found, true);
    aimator = found.empty() ? nullptr : found.front();
}

void testAnimator::playBtn() {
    if (!aimator || mTriggerList.empty()) return;
    // Relies on Range excluding its upper bound: four triggers must give 0 to 3.
    const std::string& t = mTriggerList[static_cast<std::size_t>(
        Engine::Random::Range(0, static_cast<int>(mTriggerList.size())))];
    aimator->SetTrigger(t);
    Engine::Log::Info("》-----" + t + "-----《");
}

void testMeshRenderScript::Start() {
    m_Renderer = sceneObject()->GetComponent<Engine::Renderer>();
    if (m_Renderer) m_Renderer->sortingOrder = 200;
}

void testMeshRenderScript::Update() {
    // Rewritten on every update, so changing the sortingOrder field at run time takes effect and
    // replaces the value set in Start.
    if (m_Renderer) m_Renderer->sortingOrder = sortingOrder;
}
