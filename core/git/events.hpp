#pragma once
// Events a command sends while it runs, to the window that asked for it: git's progress of an
// operation, a search's first hits.
#include <functional>
#include <string_view>

#include "core/json.hpp"

namespace vm {

using EventSink = std::function<void(std::string_view event, const Json& payload)>;

// While a scope lives, the commands its thread runs send their events here.
class EventScope {
public:
    explicit EventScope(EventSink sink);
    ~EventScope();
    EventScope(const EventScope&) = delete;
    EventScope& operator=(const EventScope&) = delete;

private:
    EventSink sink_;
    const EventSink* previous_;
};

// The sink of the current thread's command, or null.
const EventSink* current_events();

} // namespace vm
