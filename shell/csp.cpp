#include "shell/csp.hpp"

namespace vm::shell {

std::string content_security_policy() {
    return "default-src 'self'; "
           "script-src 'self'; "
           "font-src 'self'; "
           // CodeMirror writes its style sheet into a <style> element.
           "style-src 'self' 'unsafe-inline'; "
           "img-src 'self' data: blob: https://avatars.githubusercontent.com https://www.gravatar.com; "
           "media-src 'self' data: blob:; "
           "object-src data: blob:; "
           "connect-src 'self'";
}

} // namespace vm::shell
