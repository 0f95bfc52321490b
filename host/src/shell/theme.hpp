#pragma once

namespace orvela::shell {

// Follows the desktop's light or dark preference (desktop portal), now and when it changes.
void follow_desktop_color_scheme();

}  // namespace orvela::shell
