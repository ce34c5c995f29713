#pragma once
#include <string>

namespace vm::shell {

// The Content-Security-Policy header of every page and asset. Nothing but the two avatar hosts is
// reachable from outside; the bridge needs no connect-src entry (message handlers in the web view,
// the page's own origin in browser mode).
std::string content_security_policy();

} // namespace vm::shell
