#include "assets/PoolGameObject.h"

namespace Zentho::Sys {

void PoolGameObject::DoDispose() {
    if (pool)
        pool->Despawn(sceneObject());
    else
        Engine::Object::Destroy(sceneObject());
    if (disposeHandler) disposeHandler(this, false);
}

void PoolGameObject::OnDestroy() {
    if (pool) pool->OnDestroy(sceneObject());
}

AutoReleaseObject::AutoReleaseObject() {
    BindMethod("Release", [this](const std::any&) { Release(); });
}

void AutoReleaseObject::AutoReleaseSelf(double time, std::function<void()> onFinish) {
    m_OnFinish = std::move(onFinish);
    Invoke("Release", time);
}

void AutoReleaseObject::Release() {
    // Several scheduled releases may fall due before the object is gone: only the first one acts.
    if (released_) return;
    released_ = true;
    if (m_OnFinish) m_OnFinish();
    Engine::Object::Destroy(sceneObject());
}

}  // namespace Zentho::Sys
