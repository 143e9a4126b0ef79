#pragma once
// Layout elements and text aids for Lua-built screens: a layout element sized by its text (capped), one
// sized by other objects, the character under a click for links in a text, a font width measurer, an
// input-field placeholder hider, and the marker of fixed-wording texts with the template check that
// places it. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIEvent.h"

namespace Zentho::ui {

class TextLayoutElement : public Engine::LayoutElement {
  public:
    Engine::WeakRef<Engine::Text> text;
    float m_MaxWidth = -1;
    float m_MaxHeight = -1;
    bool autoAlignment = true;

    // Centres the text (upper centre) while it is narrower than the minimum width, else upper left.
    void UpdateAlignment();
    float minHeight() const override;
    float preferredWidth() const override;
    float preferredHeight() const override;
    float flexibleWidth() const override;
    float flexibleHeight() const override;
    void Awake() override;
    void OnRectTransformDimensionsChange() override;
    std::shared_ptr<Engine::Component> Clone() const override;
};

class RefLayoutElement : public Engine::LayoutElement {
  public:
    enum class LayoutType {
        None = 0,
        LayoutElement = 1,
        Text = 2,
        Image = 3,
        LayoutGroup = 4,
        RectTransform = 5
    };
    struct LayoutObject {
        LayoutType m_LayoutType = LayoutType::None;
        Engine::WeakRef<Engine::LayoutElement> m_LayoutElement;
        Engine::WeakRef<Engine::Text> m_Text;
        Engine::WeakRef<Engine::Image> m_Image;
        Engine::WeakRef<Engine::LayoutGroup> m_LayoutGroup;
        Engine::WeakRef<Engine::RectTransform> m_RectTransform;
        float Size(int axis) const;
    };

    std::vector<LayoutObject> m_Elements;
    float m_Space = 0;
    Engine::Callback<float(int)> calculatePreferWidth;
    Engine::Callback<float(int)> calculatePreferHeight;

    float preferredWidth() const override;
    float preferredHeight() const override;
    // The assigned value is ignored: the computed size becomes the base setting.
    void SetPreferredWidth(float) { m_PreferredWidth = preferredWidth(); }
    void SetPreferredHeight(float) { m_PreferredHeight = preferredHeight(); }
    std::shared_ptr<Engine::Component> Clone() const override;

  private:
    float Sum(int axis) const;
};

}  // namespace Zentho::ui

namespace User {

class CharSelector : public Engine::UIBehaviour,
                     public Engine::IPointerEnterHandler,
                     public Engine::IPointerExitHandler,
                     public Engine::IPointerClickHandler {
  public:
    using SelectEvent = Engine::UIEvent<int>;
    std::shared_ptr<SelectEvent> selectEvent = std::make_shared<SelectEvent>();
    bool hasLink = false;
    Engine::WeakRef<Engine::RectTransform> rect;
    Engine::WeakRef<Engine::Text> text;

    void Start() override;
    void OnPointerEnter(Engine::PointerEventData&) override {}
    void OnPointerExit(Engine::PointerEventData&) override {}
    // Raises selectEvent with the character under the press (−1 without a link or a character there).
    void OnPointerClick(Engine::PointerEventData& e) override;
    // The UTF-16 index of the character under a screen point of an overlay canvas, or −1.
    int CharAt(Engine::Vec2 screenPoint) const;
    std::shared_ptr<Engine::Component> Clone() const override;
};

}  // namespace User

namespace Zentho::ui {

class FontTestWidth : public Engine::Component {
  public:
    std::shared_ptr<Engine::Font> font;
    float GetFontPreferredSize(const std::string& t) const { return GetFontPreferredSizeBySize(t, 25); }
    // The sum of the advances of the characters of t at `fontsize`, in font pixels.
    float GetFontPreferredSizeBySize(const std::string& t, int fontsize) const;
    std::shared_ptr<Engine::Component> Clone() const override;
};

class ClearPlaceholder : public Engine::UIBehaviour,
                         public Engine::ISelectHandler,
                         public Engine::IDeselectHandler {
  public:
    Engine::WeakRef<Engine::InputField> input;
    Engine::WeakRef<Engine::SceneObject> placeholder;
    void Start() override;
    void OnSelect(Engine::BaseEventData&) override;
    void OnDeselect(Engine::BaseEventData&) override;
    std::shared_ptr<Engine::Component> Clone() const override { return std::make_shared<ClearPlaceholder>(); }
};

// Marks a text of fixed wording (filled by the templates; nothing happens at run time).
class UIStaticTextLanguage : public Engine::Component {
  public:
    Engine::WeakRef<Engine::Text> _txt;
    std::string content;
    std::shared_ptr<Engine::Component> Clone() const override;
};

struct LanguageUtil {
    // Every text of the template, inactive ones too, gets the marker unless its object's name ends with
    // "#text" (then any marker is removed at once).
    static void CreatePrefabCheck(Engine::SceneObject* tmpl);
};

}  // namespace Zentho::ui
