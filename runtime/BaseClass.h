#pragma once
// Bookkeeping of an object's own bus listeners: at most one per event name (adding again replaces it), all
// dropped at once by `RemoveAllEvent`. `BaseClass` is the base of plain managers (and is created by Lua);
// `Zentho::BaseMonoClass` is the base of scene components and drops its listeners when destroyed.

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "runtime/CSEventTool.h"
#include "runtime/InsertionOrderedMap.h"

namespace Zentho::detail {
// The shared bookkeeping of both bases: event name to the id the bus returned.
class EventListenBook {
  public:
    void AddEventListen(std::string_view type, CSEventTool::EventBack listener);
    void RemoveEventListen(std::string_view type);
    void RemoveAllEvent();
    bool HasDict() const { return static_cast<bool>(eventDict_); }
    std::size_t Count() const { return eventDict_ ? eventDict_->Count() : 0; }
    // The bus id held for the name, or -1.
    double IdOf(std::string_view type) const;

  private:
    std::unique_ptr<InsertionOrderedMap<std::string, double, StringHash>> eventDict_;
};
}  // namespace Zentho::detail

class BaseClass {
  public:
    BaseClass() = default;
    virtual ~BaseClass() = default;
    BaseClass(const BaseClass&) = delete;
    BaseClass& operator=(const BaseClass&) = delete;

    void AddEventListen(std::string_view type, CSEventTool::EventBack listener) {
        book_.AddEventListen(type, std::move(listener));
    }
    void RemoveEventListen(std::string_view type) { book_.RemoveEventListen(type); }
    void RemoveAllEvent() { book_.RemoveAllEvent(); }
    virtual void Dispose() { RemoveAllEvent(); }

    const Zentho::detail::EventListenBook& Listeners() const { return book_; }

  private:
    Zentho::detail::EventListenBook book_;
};

namespace Zentho {

class BaseMonoClass : public Engine::Component {
  public:
    void AddEventListen(std::string_view type, CSEventTool::EventBack listener) {
        book_.AddEventListen(type, std::move(listener));
    }
    void RemoveEventListen(std::string_view type) { book_.RemoveEventListen(type); }
    void RemoveAllEvent() { book_.RemoveAllEvent(); }

    const detail::EventListenBook& Listeners() const { return book_; }

    void Start() override {}
    void Update() override {}

  protected:
    // Subclasses that override it call the base.
    void OnDestroy() override { RemoveAllEvent(); }

  private:
    detail::EventListenBook book_;
};

}  // namespace Zentho
