#pragma once
// Hands each request to the command table: main-thread commands run before dispatch returns, every
// other command runs as its own task on a worker lane.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/bridge/command_table.hpp"
#include "core/git/events.hpp"

namespace vm {

class Dispatcher {
public:
    using Responder = std::function<void(Outcome)>;
    // Receives the events a request sends while it runs (an operation's progress, a search's first
    // hits), on its worker.
    using EventEmitter = EventSink;

    // Workers of the local lane: the nine reads of a refresh run at once, for several repositories.
    // Network and hosting commands have a lane of their own, a third of this size, so a hanging
    // remote never holds back a read.
    static constexpr unsigned kDefaultWorkers = 24;

    Dispatcher(const CommandTable& table, Runner& git, unsigned workers = kDefaultWorkers);
    ~Dispatcher(); // runs every queued task to its end
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    // The responder is called exactly once: on the calling thread for main-thread commands and for
    // requests rejected before a handler runs, otherwise on the worker that ran the command.
    // Within a lane, one repository (`repoPath`) holds at most part of the workers, so its hung runs
    // leave the others answerable; a read identical to one that is queued or has only just started,
    // with no other command on its repository since, shares that run and its answer.
    // A request with an `operationId` can be ended by `cancel_operation` (it is then rejected with the
    // "cancelled" error) and reports git's progress to `events` as the event "progress".
    void dispatch(std::string name, Json args, Responder respond, EventEmitter events = {});

    // Starts a read before anyone asks for it (one the page is known to ask for once it has loaded):
    // the first identical request within `keep`, with no other command on its repository since,
    // takes its answer, whether still running or done. Names other than shareable reads are ignored.
    void start_early(std::string name, Json args, std::chrono::milliseconds keep);

private:
    struct State;
    const CommandTable& table_;
    Runner& git_;
    std::unique_ptr<State> state_;
};

} // namespace vm
