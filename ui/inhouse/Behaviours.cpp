/*
 * Passes clicks on through UI elements that cover others, and fills in the references of the
 * layered UI as its components awake. Both click handlers raycast again at the event's position
 * and skip the object that took the click, since sending the event back to it could re-enter the
 * same handler. The link handler depends on the label cached by its Awake, and the root's Awake
 * builds the name lookup from the layer list set on it.
 */
#include "ui/inhouse/Behaviours.h"

#include "engine/core/SceneObject.h"
#include "ui/inhouse/Common.h"

namespace InHouse {

void UIGuideClickBehaviour::OnPointerClick(Engine::PointerEventData& e) {
    const auto hits = Engine::EventSystem::RaycastAt(e.position);
    Engine::SceneObject* self = e.pointerCurrentRaycast.gameObject;
    int areaAt = -1;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        Engine::SceneObject* hit = hits[i].gameObject;
        if (hit == self) continue;
        if (hit == ClickArea.get()) {
            areaAt = static_cast<int>(i);
            continue;
        }
        // With OnlyRaycastArea set, an object is tried only after ClickArea has been met: for the
        // hits overlay, area, button, areaAt becomes 1 and the button at 2 gets the click. The
        // first object that handles it ends the search.
        if (areaAt > 0 || !OnlyRaycastArea) {
            if (Engine::ExecuteEvents::Execute(hit, Engine::EventKind::PointerClick, e)) {
                if (OnClickObjInArea) OnClickObjInArea(hit);
                return;
            }
        }
    }
    if (OnClickOutArea) OnClickOutArea();
}

void UITMPLinkBehaviour::Awake() {
    label = sceneObject()->GetComponent<Engine::Text>();
    canvas = Engine::Canvas::Enclosing(sceneObject());
    if (Engine::Canvas* c = canvas.get();
        c && c->renderMode != Engine::Canvas::RenderMode::ScreenSpaceOverlay)
        camera = c->worldCamera;
}

void UITMPLinkBehaviour::OnPointerClick(Engine::PointerEventData& e) {
    Engine::Text* text = label.get();
    const int link = text ? Engine::TextLinks::FindIntersectingLinkAtScreen(*text, e.position) : -1;
    if (link < 0) {
        Engine::SceneObject* self = e.pointerCurrentRaycast.gameObject;
        // Unlike the guide, this does not stop at the first handler: the result of Execute is
        // ignored and the loop goes on.
        for (const auto& hit : Engine::EventSystem::RaycastAt(e.position))
            if (hit.gameObject != self)
                Engine::ExecuteEvents::Execute(hit.gameObject, Engine::EventKind::PointerClick, e);
        return;
    }
    // A link of 0 or more implies a non-null text, because a missing label gives -1 above.
    if (OnLinkClick)
        OnLinkClick(sceneObject()->GetInstanceID(),
                    Engine::TextLinks::Parse(text->text)[static_cast<std::size_t>(link)].id);
}

void UILayerNode::Awake() {
    RectTransform = Engine::RectTransform::Of(this);
    Canvas = sceneObject()->GetComponent<Engine::Canvas>();
    CanvasGroup = sceneObject()->GetComponent<Engine::CanvasGroup>();
    ChildMaxOrder = 0;
}

void UILuaBehavior::Awake() {
    RectTransform = Engine::RectTransform::Of(this);
    Canvas = sceneObject()->GetComponent<Engine::Canvas>();
    CanvasGroup = sceneObject()->GetComponent<Engine::CanvasGroup>();
}

void UIRoot::Awake() {
    instance_ = this;
    sceneObject()->DontDestroyOnLoad();
    LayerTrans.clear();
    for (auto& w : UILayerNodes) {
        UILayerNode* node = w.get();
        if (!node) continue;
        // The first node in list order keeps the name, and later ones never replace it.
        if (LayerTrans.count(node->LayerName)) {
            LogMoudle::LogError(UIMoudle::MoudleName,
                                {"UIRoot: a second layer named", node->LayerName, "is left out"});
            continue;
        }
        LayerTrans.emplace(node->LayerName, node);
    }
}

}  // namespace InHouse
