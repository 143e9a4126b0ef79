/*
 * Pairs each event name with the bus id of this object's one listener, so that a listener can be
 * removed by name alone; the map is created on first use.
 */
#include "runtime/BaseClass.h"

namespace Zentho::detail {

void EventListenBook::AddEventListen(std::string_view type, CSEventTool::EventBack listener) {
    // Re-adding a name replaces the earlier listener: its id leaves the bus first.
    RemoveEventListen(type);
    if (!eventDict_) eventDict_ = std::make_unique<InsertionOrderedMap<std::string, double, StringHash>>();
    double id = CSEventTool::Add(type, std::move(listener));
    eventDict_->Set(std::string(type), id);
}

void EventListenBook::RemoveEventListen(std::string_view type) {
    if (!eventDict_) return;
    const double* id = eventDict_->Find(type);
    if (!id) return;
    CSEventTool::Remove(type, *id);
    eventDict_->Erase(type);
}

void EventListenBook::RemoveAllEvent() {
    if (!eventDict_ || eventDict_->Empty()) return;
    eventDict_->ForEach([](const std::string& type, double id) { CSEventTool::Remove(type, id); });
    // Dropping the map, not just emptying it, makes HasDict() false again; the next AddEventListen
    // builds a new one.
    eventDict_.reset();
}

double EventListenBook::IdOf(std::string_view type) const {
    if (!eventDict_) return -1;
    const double* id = eventDict_->Find(type);
    return id ? *id : -1;
}

}  // namespace Zentho::detail
