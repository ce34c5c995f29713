#pragma once
// Guards for revisions that reach git as positional arguments.
#include <string>
#include <string_view>

#include "core/git/error.hpp"

namespace vm {

// No ref or commit id starts with "-"; such a name would be read by git as an option.
inline Status refuse_option_like(std::string_view revision) {
    if (revision.starts_with('-'))
        return fail(GitError::parse("refusing a revision that starts with \"-\": " + std::string(revision)));
    return {};
}

} // namespace vm
