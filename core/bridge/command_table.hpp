#pragma once
// The table of named commands: parameter kinds, decoding, and running a handler.
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/git/error.hpp"
#include "core/git/runner.hpp"
#include "core/json.hpp"

namespace vm {

enum class ParamKind { Text, Boolean, Count, Number, OptionalText, OptionalCount };

struct Param {
    std::string key;
    ParamKind kind;
};

// Arguments decoded by kind, read by key.
class Args {
public:
    using Value = std::variant<std::string, bool, std::uint32_t, std::int64_t, std::optional<std::string>,
                               std::optional<std::uint32_t>>;
    const std::string& text(const std::string& key) const;
    bool boolean(const std::string& key) const;
    std::uint32_t count(const std::string& key) const;
    std::int64_t number(const std::string& key) const;
    const std::optional<std::string>& optional_text(const std::string& key) const;
    std::optional<std::uint32_t> optional_count(const std::string& key) const;
    void set(std::string key, Value v) { values_[std::move(key)] = std::move(v); }

private:
    std::map<std::string, Value> values_;
};

// Worker-pool handlers fail with a GitError; the host's three commands (MainHandler) fail with plain text.
using PoolHandler = std::function<Result<Json>(Runner&, const Args&)>;
using MainHandler = std::function<std::expected<void, std::string>(const Args&)>;

enum class CommandThread { Main, Pool };

struct Command {
    std::string name;
    std::vector<Param> params;
    CommandThread thread = CommandThread::Pool;
    PoolHandler pool;
    MainHandler main;
};

// The outcome of one request: the JSON result, or the rejection value (a GitError object or a text).
struct Outcome {
    bool ok = false;
    Json value;
};

class CommandTable {
public:
    void add(std::string name, std::vector<Param> params, PoolHandler handler);
    // The host's commands fail with plain text and run on the main thread, unless one that waits
    // on a desktop program asks for the pool.
    void add_main(std::string name, std::vector<Param> params, MainHandler handler,
                  CommandThread thread = CommandThread::Main);
    const Command* find(std::string_view name) const;
    const std::vector<Command>& commands() const { return commands_; } // registration order

    // Decodes the arguments and runs the handler on the calling thread.
    Outcome invoke(std::string_view name, const Json& args, Runner& git) const;

private:
    std::vector<Command> commands_;
};

// A command's result as the table answers it; a Status answers null.
template <class T>
Result<Json> to_answer(Result<T>&& r) {
    if (!r) return fail(std::move(r.error()));
    if constexpr (std::is_void_v<T>) return Json(nullptr);
    else return json_of(std::move(*r));
}

} // namespace vm
