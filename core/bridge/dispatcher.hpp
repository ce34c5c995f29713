#pragma once
// Hands each request to the command table: main-thread commands run before dispatch returns, every
// other command runs as its own task on a pool of worker threads.
#include <functional>
#include <memory>
#include <string>

#include "core/bridge/command_table.hpp"

namespace vm {

class Dispatcher {
public:
    using Responder = std::function<void(Outcome)>;

    // Large enough that the nine reads of a refresh run at once while long network runs hold workers.
    static constexpr unsigned kDefaultWorkers = 24;

    Dispatcher(const CommandTable& table, Runner& git, unsigned workers = kDefaultWorkers);
    ~Dispatcher(); // waits for running tasks
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    // The responder is called exactly once: on the calling thread for main-thread commands and for
    // requests rejected before a handler runs, otherwise on the worker that ran the command.
    void dispatch(std::string name, Json args, Responder respond);

private:
    struct Pool;
    const CommandTable& table_;
    Runner& git_;
    std::unique_ptr<Pool> pool_;
};

} // namespace vm
