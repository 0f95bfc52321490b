#pragma once

namespace orvela {

// Builds the application and runs it until its window closes. Never returns.
[[noreturn]] void run();

}  // namespace orvela
