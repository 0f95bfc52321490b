#pragma once
#include <functional>

namespace orvela::shell {

// Runs `fn` on the GTK main thread (at once when already there). Workers hand results back
// through this, never touching GTK or WebKit themselves.
void post_to_main(std::function<void()> fn);

}  // namespace orvela::shell
