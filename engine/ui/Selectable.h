#pragma once
// Interactive widgets. Selectable is their base: the interactable flag (also off under a non-interactable
// CanvasGroup), the target graphic, and selection through the EventSystem on a press. Button calls its
// click listeners in the order they were added; Toggle flips isOn on a click; Slider holds a value in a
// range; Scrollbar a value and a handle size. Each widget's listeners are a `UIEvent<Args...>` (UIEvent.h).
// Main thread only.

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIEvent.h"

namespace Engine {

class Selectable : public UIBehaviour, public IPointerDownHandler {
  public:
    bool interactable = true;
    WeakRef<Graphic> targetGraphic;
    Graphic* graphic() const { return targetGraphic.get(); }
    // interactable, and no CanvasGroup above forbids interaction.
    bool IsInteractable() const;
    void OnPointerDown(PointerEventData& eventData) override;

  protected:
    void CopySelectableTo(Selectable& to) const {
        to.interactable = interactable;
        to.targetGraphic = targetGraphic;
    }
};

class Button : public Selectable, public IPointerClickHandler {
  public:
    using ClickHandler = Callback<void()>;
    std::shared_ptr<Component> Clone() const override {
        auto c = std::make_shared<Button>();
        CopySelectableTo(*c);
        return c;
    }

    void AddListener(ClickHandler handler) { listeners_.push_back(std::move(handler)); }
    void RemoveListener(const ClickHandler& handler) { std::erase(listeners_, handler); }
    void RemoveAllListeners() { listeners_.clear(); }
    int listenerCount() const { return static_cast<int>(listeners_.size()); }
    // Runs the listeners of this moment; listeners added during the pass wait for the next click.
    void Click() {
        if (!IsInteractable() || !isActiveAndEnabled()) return;
        auto pass = listeners_;
        for (auto& l : pass)
            if (l) l();
    }
    void OnPointerClick(PointerEventData& eventData) override {
        if (eventData.button == PointerEventData::InputButton::Left) Click();
    }

  private:
    std::vector<ClickHandler> listeners_;
};

class Toggle : public Selectable, public IPointerClickHandler {
  public:
    UIEvent<bool> onValueChanged;
    WeakRef<Graphic> graphicOn;  // shown while on
    bool isOn() const { return isOn_; }
    void SetIsOn(bool on, bool notify = true);
    void OnPointerClick(PointerEventData& eventData) override;
    std::shared_ptr<Component> Clone() const override;

  private:
    bool isOn_ = false;
};

class Slider : public Selectable {
  public:
    UIEvent<float> onValueChanged;
    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    void SetRange(float min, float max);
    bool wholeNumbers = false;
    float value() const { return value_; }
    void SetValue(float v, bool notify = true);
    float normalizedValue() const { return max_ == min_ ? 0 : (value_ - min_) / (max_ - min_); }
    std::shared_ptr<Component> Clone() const override;

  private:
    float min_ = 0, max_ = 1, value_ = 0;
};

class Scrollbar : public Selectable {
  public:
    UIEvent<float> onValueChanged;
    float value() const { return value_; }
    void SetValue(float v, bool notify = true);
    float size = 0.2f;
    int numberOfSteps = 0;
    std::shared_ptr<Component> Clone() const override;

  private:
    float value_ = 0;
};

}  // namespace Engine
