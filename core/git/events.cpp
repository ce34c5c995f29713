/*
 * Keeps a per-thread pointer to the innermost live scope's sink; each scope restores the previous
 * one when destroyed.
 */
#include "core/git/events.hpp"

namespace vm {

namespace {
thread_local const EventSink* current = nullptr;
}

EventScope::EventScope(EventSink sink) : sink_(std::move(sink)), previous_(current) { current = &sink_; }

EventScope::~EventScope() { current = previous_; }

const EventSink* current_events() { return current; }

} // namespace vm
