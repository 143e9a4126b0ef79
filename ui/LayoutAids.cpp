/*
 * Gives the layout system sizes taken from a text or from a list of referenced objects, measures
 * strings against a font, and finds the character under a click. The components hold weak
 * references, some found on their own object in Awake or Start, and check them at use, so a lost
 * target yields a fallback size, -1 or no action. Clones copy settings and leave these found
 * references to be looked up on the new object. The template check walks an object tree and adds
 * or removes text markers.
 */
#include "ui/LayoutAids.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Utf16.h"

namespace Zentho::ui {

// TextLayoutElement

void TextLayoutElement::Awake() {
    text = Engine::WeakRef<Engine::Text>(sceneObject()->GetComponent<Engine::Text>());
}

float TextLayoutElement::minHeight() const {
    const Engine::Text* t = text.get();
    return t ? t->minHeight() : LayoutElement::minHeight();
}

// The text's own width wins over the base setting, then the cap applies: with m_MaxWidth 200, a
// text of 260 reports 200 and one of 150 reports 150. A cap of zero or less, like the default -1,
// means no limit.
float TextLayoutElement::preferredWidth() const {
    const Engine::Text* t = text.get();
    if (!t) return LayoutElement::preferredWidth();
    float w = t->preferredWidth();
    return m_MaxWidth > 0 && w > m_MaxWidth ? m_MaxWidth : w;
}

float TextLayoutElement::preferredHeight() const {
    const Engine::Text* t = text.get();
    if (!t) return LayoutElement::preferredHeight();
    float h = t->preferredHeight();
    return m_MaxHeight > 0 && h > m_MaxHeight ? m_MaxHeight : h;
}

float TextLayoutElement::flexibleWidth() const {
    const Engine::Text* t = text.get();
    return t ? t->flexibleWidth() : LayoutElement::flexibleWidth();
}

float TextLayoutElement::flexibleHeight() const {
    const Engine::Text* t = text.get();
    return t ? t->flexibleHeight() : LayoutElement::flexibleHeight();
}

void TextLayoutElement::UpdateAlignment() {
    Engine::Text* t = text.get();
    if (!t || !autoAlignment) return;
    // Compares the text's uncapped width, not this element's preferredWidth(). With a minimum of
    // 100, a text of 80 is centred and one of 100 is not; a minimum of zero or less never centres.
    const bool centred = m_MinWidth > 0 && t->preferredWidth() < m_MinWidth;
    t->alignment = centred ? Engine::TextAnchor::UpperCenter : Engine::TextAnchor::UpperLeft;
}

void TextLayoutElement::OnRectTransformDimensionsChange() {
    LayoutElement::OnRectTransformDimensionsChange();
    UpdateAlignment();
}

// The text reference is left out because Awake looks it up on the object the clone belongs to.
std::shared_ptr<Engine::Component> TextLayoutElement::Clone() const {
    auto c = std::make_shared<TextLayoutElement>();
    c->m_MinWidth = m_MinWidth;
    c->m_MinHeight = m_MinHeight;
    c->m_PreferredWidth = m_PreferredWidth;
    c->m_PreferredHeight = m_PreferredHeight;
    c->m_MaxWidth = m_MaxWidth;
    c->m_MaxHeight = m_MaxHeight;
    c->autoAlignment = autoAlignment;
    return c;
}

// RefLayoutElement

float RefLayoutElement::LayoutObject::Size(int axis) const {
    // The type picks which one of the references is read; the others are ignored, and an empty one
    // counts as size 0.
    switch (m_LayoutType) {
        case LayoutType::LayoutElement:
            if (auto* e = m_LayoutElement.get())
                return axis == 0 ? e->preferredWidth() : e->preferredHeight();
            return 0;
        case LayoutType::Text:
            if (auto* t = m_Text.get()) return axis == 0 ? t->preferredWidth() : t->preferredHeight();
            return 0;
        case LayoutType::Image:
            if (auto* i = m_Image.get(); i && i->sprite) {
                // An image counts with its sprite's rectangle as it is, with no division by pixels
                // per unit.
                Engine::Rect r = i->sprite->rect();
                return axis == 0 ? r.width : r.height;
            }
            return 0;
        case LayoutType::LayoutGroup:
            if (auto* g = m_LayoutGroup.get()) return axis == 0 ? g->preferredWidth() : g->preferredHeight();
            return 0;
        case LayoutType::RectTransform:
            if (auto* r = m_RectTransform.get()) return Engine::LayoutUtility::GetPreferredSize(r, axis);
            return 0;
        case LayoutType::None:
            break;
    }
    return 0;
}

float RefLayoutElement::Sum(int axis) const {
    float sum = 0;
    // Spacing is added after each element and the last one is taken back: sizes 30 and 50 with
    // spacing 10 give 40 + 60 - 10 = 90. An element of size 0 still brings its spacing, and an
    // empty list stays at 0.
    for (const LayoutObject& e : m_Elements) sum += e.Size(axis) + m_Space;
    if (sum > 0) sum -= m_Space;
    return sum;
}

// A callback, when set, replaces the sum of the elements altogether.
float RefLayoutElement::preferredWidth() const {
    return calculatePreferWidth ? calculatePreferWidth(0) : Sum(0);
}

float RefLayoutElement::preferredHeight() const {
    return calculatePreferHeight ? calculatePreferHeight(0) : Sum(1);
}

// The size callbacks are not carried over, so a clone measures by its elements until it is given
// its own.
std::shared_ptr<Engine::Component> RefLayoutElement::Clone() const {
    auto c = std::make_shared<RefLayoutElement>();
    c->m_Elements = m_Elements;
    c->m_Space = m_Space;
    return c;
}

// FontTestWidth

float FontTestWidth::GetFontPreferredSizeBySize(const std::string& t, int fontsize) const {
    if (!font || t.empty()) return 0;
    // The glyphs are requested at this size before the loop below asks for their metrics.
    const_cast<Engine::Font&>(*font).RequestCharactersInTexture(t, fontsize);
    std::u16string u;
    if (!Engine::Utf8ToUtf16(t, u)) return 0;
    float sum = 0;
    for (std::size_t i = 0; i < u.size(); ++i) {
        char32_t cp = u[i];
        // Characters beyond U+FFFF take two UTF-16 units and must be looked up as one code point:
        // D83D DE00 becomes 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra increment skips the
        // second unit.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < u.size()) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (u[i + 1] - 0xDC00);
            ++i;
        }
        Engine::CharacterInfo info;
        // A character the font has no information for adds nothing to the width.
        if (font->GetCharacterInfo(cp, info, fontsize)) sum += static_cast<float>(info.advance);
    }
    return sum;
}

std::shared_ptr<Engine::Component> FontTestWidth::Clone() const {
    auto c = std::make_shared<FontTestWidth>();
    c->font = font;
    return c;
}

// ClearPlaceholder

void ClearPlaceholder::Start() {
    // Without an input field or a placeholder graphic the reference stays empty, and selecting or
    // deselecting does nothing.
    auto* field = sceneObject()->GetComponent<Engine::InputField>();
    input = Engine::WeakRef<Engine::InputField>(field);
    if (field)
        if (Engine::Graphic* p = field->placeholder.get())
            placeholder = Engine::WeakRef<Engine::SceneObject>(p->sceneObject());
}

void ClearPlaceholder::OnSelect(Engine::BaseEventData&) {
    if (auto* p = placeholder.get()) p->SetActive(false);
}

void ClearPlaceholder::OnDeselect(Engine::BaseEventData&) {
    if (auto* p = placeholder.get()) p->SetActive(true);
}

// UIStaticTextLanguage, LanguageUtil

std::shared_ptr<Engine::Component> UIStaticTextLanguage::Clone() const {
    auto c = std::make_shared<UIStaticTextLanguage>();
    c->content = content;
    return c;
}

void LanguageUtil::CreatePrefabCheck(Engine::SceneObject* tmpl) {
    if (!tmpl) return;
    // The loop serves as a test for at least one text on this object: it breaks after the first,
    // since the marker belongs to the object and not to each text.
    for (Engine::Text* t : tmpl->GetComponents<Engine::Text>()) {
        (void)t;
        if (tmpl->name().ends_with("#text")) {
            if (auto* marker = tmpl->GetComponent<UIStaticTextLanguage>())
                Engine::Object::DestroyImmediate(marker);
        } else if (!tmpl->GetComponent<UIStaticTextLanguage>()) {
            // Reached only when no marker exists, so running the check again on the same template
            // adds no second one.
            tmpl->AddComponent<UIStaticTextLanguage>();
        }
        break;
    }
    // Children are visited even when this object has no text itself.
    for (Engine::Transform* child : tmpl->transform()->children()) CreatePrefabCheck(child->sceneObject());
}

}  // namespace Zentho::ui

namespace User {

void CharSelector::Start() {
    rect = Engine::WeakRef<Engine::RectTransform>(Engine::RectTransform::Of(sceneObject()));
    auto* t = sceneObject()->GetComponent<Engine::Text>();
    text = Engine::WeakRef<Engine::Text>(t);
    // A graphic that is not a raycast target receives no pointer clicks.
    if (t && !t->raycastTarget) t->raycastTarget = true;
}

void CharSelector::OnPointerClick(Engine::PointerEventData& e) {
    int index = -1;
    // Uses the point where the press began, so a small drag before release does not change the
    // character chosen.
    if (hasLink) index = CharAt(e.pressPosition);
    if (selectEvent) selectEvent->Invoke(index);
}

int CharSelector::CharAt(Engine::Vec2 screenPoint) const {
    Engine::RectTransform* rt = rect.get();
    Engine::Text* t = text.get();
    if (!rt || !t) return -1;
    Engine::Vec3 local = rt->transform()->InverseTransformPoint({screenPoint.x, screenPoint.y, 0});
    Engine::Canvas* canvas = Engine::Canvas::Enclosing(sceneObject());
    const float scale = canvas ? canvas->scaleFactor : 1.0f;
    // The generator lays out from the rectangle's top-left corner, y growing upwards.
    const Engine::Rect r = rt->rect();
    // Turns the local point into the generator's scaled units. For a rectangle with x -100 and top
    // 20 at scale 2, local (-90, 15) becomes (20, -10).
    const float x = (local.x - r.x) * scale;
    const float y = (local.y - r.yMax()) * scale;
    const Engine::TextGenerator& gen = t->cachedTextGenerator();
    const auto& lines = gen.lines();
    // Lines are tried from the last upwards, so a point on an edge shared by two lines belongs to
    // the lower one.
    for (int k = static_cast<int>(lines.size()) - 1; k >= 0; --k) {
        const Engine::UILineInfo& line = lines[static_cast<std::size_t>(k)];
        if (!(line.topY - line.height <= y && y <= line.topY)) continue;
        const int from = line.startCharIdx;
        // A line ends where the next one starts; the last one runs to the generator's character
        // count.
        const int to = k + 1 < static_cast<int>(lines.size())
                           ? lines[static_cast<std::size_t>(k) + 1].startCharIdx
                           : gen.characterCount();
        for (int i = from; i < to && i < gen.characterCount(); ++i) {
            const Engine::UICharInfo& ch = gen.characters()[static_cast<std::size_t>(i)];
            if (ch.cursorPos.x <= x && x <= ch.cursorPos.x + ch.charWidth) return i;
        }
        // The first line containing the height decides; a point beside its characters is a miss
        // and no other line is tried.
        return -1;
    }
    return -1;
}

// Listeners are not copied: the clone has a fresh selectEvent, and its Start finds the rectangle
// and text.
std::shared_ptr<Engine::Component> CharSelector::Clone() const {
    auto c = std::make_shared<CharSelector>();
    c->hasLink = hasLink;
    return c;
}

}  // namespace User
