#include "shell/app_info.hpp"

#include "shell/url.hpp"

namespace vm::shell {

WindowSpec main_window_spec() {
    return {"main", "index.html", std::string(kProductName)};
}

WindowSpec repo_window_spec(std::string_view repo_id, std::string_view display_name) {
    // Ids are hexadecimal; encoding keeps any other text from changing the address.
    return {"repo-" + std::string(repo_id), "index.html?repo=" + percent_encode(repo_id),
            std::string(kProductName) + " \u2014 " + std::string(display_name)};
}

} // namespace vm::shell
