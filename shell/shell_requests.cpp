/*
 * Answers the page's store and menu requests by operation name: a malformed body gives a failed
 * Outcome with a message, an unknown name gives nullopt, which the HTTP transport turns into 404.
 */
#include "shell/shell_requests.hpp"

namespace vm::shell {

namespace {

Outcome refuse(std::string text) { return {false, Json(std::move(text))}; }

// Points into body, so it must not outlive it; null covers a non-object body, a missing key and a
// non-string value.
const std::string* text_member(const Json& body, const char* key) {
    if (!body.is_object()) return nullptr;
    auto it = body.find(key);
    return it != body.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

} // namespace

void on_menu_item(std::string_view id, const EventSink& emit) {
    if (id == kPreferencesItem) emit(kPreferencesEvent, Json(nullptr));
}

std::optional<Outcome> handle_shell_request(std::string_view op, const Json& body, Store& store,
                                            const EventSink& emit) {
    if (op == "store_get" || op == "store_set") {
        const std::string* key = text_member(body, "key");
        if (!key) return refuse("The store needs a text key");
        if (op == "store_set") {
            // Const operator[] requires the key to exist, hence the check. Omitting "value" stores
            // null: a later store_get answers {"value": null}, not {}.
            store.set(*key, body.contains("value") ? body["value"] : Json(nullptr));
            return Outcome{true, Json(nullptr)};
        }
        Json reply = Json::object();
        if (auto value = store.get(*key)) reply["value"] = std::move(*value);
        return Outcome{true, std::move(reply)};
    }
    if (op == "menu") {
        const std::string* id = text_member(body, "id");
        if (!id) return refuse("A menu request needs a text id");
        // An unrecognised id emits nothing yet still succeeds.
        on_menu_item(*id, emit);
        return Outcome{true, Json(nullptr)};
    }
    return std::nullopt;
}

} // namespace vm::shell
