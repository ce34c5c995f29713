#include "core/bridge/dispatcher.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace vm {

// A fixed set of workers taking tasks from one queue; on destruction the queue is run to its end.
struct Dispatcher::Pool {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    bool stopping = false;
    std::vector<std::thread> workers;

    explicit Pool(unsigned n) {
        for (unsigned i = 0; i < n; ++i) workers.emplace_back([this] { work(); });
    }
    ~Pool() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        for (auto& w : workers) w.join();
    }
    void post(std::function<void()> task) {
        {
            std::lock_guard lock(mutex);
            tasks.push_back(std::move(task));
        }
        wake.notify_one();
    }
    void work() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || !tasks.empty(); });
                if (tasks.empty()) return;
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            try {
                task();
            } catch (...) {
                // A failing responder must not take a worker with it.
            }
        }
    }
};

Dispatcher::Dispatcher(const CommandTable& table, Runner& git, unsigned workers)
    : table_(table), git_(git), pool_(std::make_unique<Pool>(workers == 0 ? 1 : workers)) {}

Dispatcher::~Dispatcher() = default;

void Dispatcher::dispatch(std::string name, Json args, Responder respond) {
    const Command* c = table_.find(name);
    if (!c || c->thread == CommandThread::Main) {
        respond(table_.invoke(name, args, git_)); // the unknown name is rejected here too
        return;
    }
    pool_->post([this, name = std::move(name), args = std::move(args), respond = std::move(respond)] {
        respond(table_.invoke(name, args, git_));
    });
}

} // namespace vm
