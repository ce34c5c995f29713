/*
 * Turns a command name and its JSON arguments into a handler call and an Outcome. Registration
 * fills a list in which a name occurs once; invoke looks the name up, decodes the arguments
 * against the command's declared parameters into an Args, and passes that to the command's
 * handler. Handlers read the values by key, through the accessor that matches the declared kind.
 * Rejections are plain text for an unknown name, bad arguments or a main handler, and a GitError
 * object for a pool handler.
 */
#include "core/bridge/command_table.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace vm {

namespace {

// The decoder's wording of a value it met.
std::string describe(const Json& v) {
    if (v.is_null()) return "null";
    if (v.is_boolean()) return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    // Signed and unsigned integers both land here; 3.0 is held as a float and is described by the
    // next line.
    if (v.is_number_integer()) return "integer `" + v.dump() + "`";
    if (v.is_number_float()) return "floating point `" + v.dump() + "`";
    if (v.is_string()) return "string " + v.dump();
    if (v.is_object()) return "map";
    return "sequence";
}

std::string_view expected_of(ParamKind kind) {
    switch (kind) {
    case ParamKind::Count:
    case ParamKind::OptionalCount: return "u32";
    case ParamKind::Number: return "i64";
    case ParamKind::Boolean: return "a boolean";
    case ParamKind::Text:
    case ParamKind::OptionalText: return "a string";
    }
    return "a string";
}

// One parameter converted to its kind, or the description of why it cannot be.
std::expected<Args::Value, std::string> decode_value(const Json& v, ParamKind kind) {
    // A string "5" given for a Count yields: invalid type: string "5", expected u32.
    auto invalid = [&](std::string_view what) {
        return std::unexpected(std::string(what) + ": " + describe(v) + ", expected " + std::string(expected_of(kind)));
    };
    switch (kind) {
    case ParamKind::Text:
        if (v.is_string()) return v.get<std::string>();
        break;
    case ParamKind::OptionalText:
        if (v.is_null()) return std::optional<std::string>();
        if (v.is_string()) return std::optional<std::string>(v.get<std::string>());
        break;
    case ParamKind::Boolean:
        if (v.is_boolean()) return v.get<bool>();
        break;
    case ParamKind::OptionalCount: {
        if (v.is_null()) return std::optional<std::uint32_t>();
        // Reuses the range check of Count, then wraps the number, because optional_count looks for
        // the optional alternative of the variant, not a bare u32.
        auto n = decode_value(v, ParamKind::Count);
        if (!n) return std::unexpected(n.error());
        return std::optional<std::uint32_t>(std::get<std::uint32_t>(*n));
    }
    case ParamKind::Count:
        // Values built in code may hold a non-negative count as a signed integer.
        if (v.is_number_integer()) {
            if (!v.is_number_unsigned() && v.get<std::int64_t>() < 0) return invalid("invalid value");
            // Compared at 64 bits before the narrowing cast: 4294967295 passes, while 4294967296
            // would be cut to 0.
            if (v.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) return invalid("invalid value");
            return static_cast<std::uint32_t>(v.get<std::uint64_t>());
        }
        break;
    case ParamKind::Number:
        // Comes before the signed case because is_number_integer also holds for unsigned values;
        // 9223372036854775808 must be refused here, since it does not fit an i64.
        if (v.is_number_unsigned()) {
            if (v.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return static_cast<std::int64_t>(v.get<std::uint64_t>());
            return invalid("invalid value");
        }
        if (v.is_number_integer()) return v.get<std::int64_t>();
        break;
    }
    return invalid("invalid type");
}

std::expected<Args, std::string> decode(const Command& c, const Json& args) {
    static const Json kEmpty = Json::object();
    // Anything but an object, null included, counts as no arguments, so a command with only
    // optional parameters still runs. Keys the command does not declare are ignored.
    const Json& obj = args.is_object() ? args : kEmpty;
    Args decoded;
    for (const auto& p : c.params) {
        auto it = obj.find(p.key);
        std::expected<Args::Value, std::string> v;
        if (it != obj.end())
            v = decode_value(*it, p.kind);
        else if (p.kind == ParamKind::OptionalText)
            v = std::optional<std::string>();
        else if (p.kind == ParamKind::OptionalCount)
            v = std::optional<std::uint32_t>();
        else
            v = std::unexpected("command " + c.name + " missing required key " + p.key);
        // The first bad parameter in declared order ends the decoding, so an Args that is returned
        // holds a value for each declared key.
        if (!v) return std::unexpected("invalid args `" + p.key + "` for command `" + c.name + "`: " + v.error());
        decoded.set(p.key, std::move(*v));
    }
    return decoded;
}

Outcome reject(Json value) { return {false, std::move(value)}; }

} // namespace

// The accessors throw on an undeclared key (at) or a kind other than the declared one (std::get);
// inside a handler, invoke turns that into a rejection. The reference lives no longer than the
// Args.
const std::string& Args::text(const std::string& key) const { return std::get<std::string>(values_.at(key)); }
bool Args::boolean(const std::string& key) const { return std::get<bool>(values_.at(key)); }
std::uint32_t Args::count(const std::string& key) const { return std::get<std::uint32_t>(values_.at(key)); }
std::int64_t Args::number(const std::string& key) const { return std::get<std::int64_t>(values_.at(key)); }
// A missing key and an explicit null both read as an empty optional.
const std::optional<std::string>& Args::optional_text(const std::string& key) const {
    return std::get<std::optional<std::string>>(values_.at(key));
}
std::optional<std::uint32_t> Args::optional_count(const std::string& key) const {
    return std::get<std::optional<std::uint32_t>>(values_.at(key));
}

void CommandTable::add(std::string name, std::vector<Param> params, PoolHandler handler) {
    // Checked before name is moved from; find returns the first match, so a second entry would
    // never be reached.
    if (find(name)) throw std::logic_error("command registered twice: " + name);
    commands_.push_back({std::move(name), std::move(params), CommandThread::Pool, std::move(handler), {}});
}

void CommandTable::add_main(std::string name, std::vector<Param> params, MainHandler handler, CommandThread thread) {
    if (find(name)) throw std::logic_error("command registered twice: " + name);
    commands_.push_back({std::move(name), std::move(params), thread, {}, std::move(handler)});
}

// The pointer goes into the vector, so a later add or add_main may invalidate it.
const Command* CommandTable::find(std::string_view name) const {
    auto it = std::find_if(commands_.begin(), commands_.end(), [&](const Command& c) { return c.name == name; });
    return it == commands_.end() ? nullptr : &*it;
}

Outcome CommandTable::invoke(std::string_view name, const Json& args, Runner& git) const {
    const Command* c = find(name);
    if (!c) return reject("Command " + std::string(name) + " not found");
    auto decoded = decode(*c, args);
    if (!decoded) return reject(decoded.error());
    // A fault in a handler answers this one request instead of ending the application.
    try {
        // The handler that is set decides, not the thread field: a main command registered for the
        // pool still takes this branch.
        if (c->main) {
            auto r = c->main(*decoded);
            if (!r) return reject(r.error());
            return {true, nullptr};
        }
        auto r = c->pool(git, *decoded);
        if (!r) return reject(r.error().to_json());
        return {true, std::move(*r)};
    } catch (const std::exception& e) {
        const std::string text = "internal error in " + c->name + ": " + e.what();
        // Keeps the rejection in the shape the handler's own failures have.
        if (c->main) return reject(text);
        return reject(GitError::git(text).to_json());
    }
}

} // namespace vm
