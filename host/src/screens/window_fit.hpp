#pragma once
// How big the operator's window may be on the monitor it opens on, without GDK: the configured
// size is what it asks for, but a laptop's work area (the screen less its panels) must hold the
// whole window, title bar and frame included.

namespace orvela::screens {

struct Size {
  int width = 0, height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// What the window manager draws around the window's inside.
struct Frame {
  int left = 0, right = 0, top = 0, bottom = 0;
};

// The smaller of `wanted` and what `work_area` holds inside `frame`, side by side. A work area
// that is unknown (zero) or smaller than the frame itself leaves `wanted` as it is.
Size fit_inside(Size wanted, Size work_area, Frame frame);

}  // namespace orvela::screens
