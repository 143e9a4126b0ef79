#pragma once
// Text aids for Lua screens. CustomText is a Text whose shown and measured string can be rewritten by a
// Lua hook ("HandleString") and whose glyph quads a second hook ("CustomDraw") may edit; it also relays
// pointer events. TextSymbolWrap keeps punctuation from starting a wrapped line by moving the last
// ordinary character of the previous line down with it. Main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bind/LuaFunction.h"
#include "bind/LuaRef.h"
#include "engine/core/Callback.h"
#include "engine/routine/Routine.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"

namespace Zentho::ui {

class CustomText : public Engine::Text,
                   public Engine::IPointerDownHandler,
                   public Engine::IPointerUpHandler,
                   public Engine::IPointerEnterHandler,
                   public Engine::IPointerExitHandler,
                   public Engine::IPointerClickHandler {
  public:
    using EventDelegate = Engine::Callback<void(Engine::PointerEventData&)>;
    EventDelegate onDown, onUp, onClick, onEnter, onExit;

    // The table whose "HandleString", "CustomDraw" and "Clear" are called; `idx` is a stack index.
    void SetLuaGenerationTable(ZenthoBind::LuaState& state, int idx);
    // The reusable scratch list for "CustomDraw", cleared.
    std::vector<Engine::UIVertex>& NewUIVertexList();
    // The same list as the text owns it, for a weak handle that reads as missing once the text is gone.
    const std::shared_ptr<std::vector<Engine::UIVertex>>& SharedUIVertexList();
    // The string shown and measured: the raw text through "HandleString" when there is one.
    std::string hookedText() const;
    bool fontRebuildSuppressed() const { return m_DisableFontTextureRebuiltCallback; }

    float preferredWidth() const override;
    float preferredHeight() const override;
    void OnPointerDown(Engine::PointerEventData& e) override;
    void OnPointerUp(Engine::PointerEventData& e) override;
    void OnPointerEnter(Engine::PointerEventData& e) override;
    void OnPointerExit(Engine::PointerEventData& e) override;
    void OnPointerClick(Engine::PointerEventData& e) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    std::shared_ptr<Engine::Component> Clone() const override;

  protected:
    void OnPopulateMesh(Engine::VertexHelper& vh) override;

  private:
    using FunctionPtr = std::shared_ptr<ZenthoBind::LuaFunctionRef>;
    FunctionPtr Lookup(FunctionPtr& cache, const char* name) const;
    void FontTextureChanged(Engine::Font* font);
    // Listens to the current font's atlas rebuilds (the font may be set after the component is enabled).
    void TrackFont();
    float PixelsPerUnit() const;

    ZenthoBind::LuaRef m_lua;
    mutable FunctionPtr m_generatorBeforeFunc;
    mutable FunctionPtr m_generatorAfterFunc;
    std::shared_ptr<std::vector<Engine::UIVertex>> m_list;
    Engine::UIVertex m_TempVerts[4];
    bool m_DisableFontTextureRebuiltCallback = false;
    std::weak_ptr<Engine::Font> subscribed_;
};

class TextSymbolWrap : public Engine::Component {
  public:
    static constexpr std::string_view Non_breaking_space = "\u00A0";
    static constexpr std::string_view endString = "\u3000";
    // A character is punctuation when its one-character string matches this pattern (empty: any).
    static inline std::string strPunctuation;

    Engine::WeakRef<Engine::Text> textCom;
    std::string origStr;
    std::string replaceStr;
    std::string finalReplaceStr;
    int screenWidth = 0;
    int screenHeight = 0;
    bool isReplacing = false;

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    // The pass's routine stops with the object; the flag must not outlive it.
    void OnDisable() override { isReplacing = false; }
    std::shared_ptr<Engine::Component> Clone() const override { return std::make_shared<TextSymbolWrap>(); }
    // Characters and lines the last pass looked at: its work, which grows with the text's length only.
    std::size_t passSteps() const { return passSteps_; }

  private:
    void StartPass();
    Engine::Routine ReplaceText(Engine::WeakRef<Engine::Text> text);
    // The work of one pass after its wait; it may throw (a pattern that does not compile).
    void WrapPass(Engine::Text& text);
    std::size_t passSteps_ = 0;
};

}  // namespace Zentho::ui
