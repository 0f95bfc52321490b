#include "screens/window_fit.hpp"

#include <algorithm>

namespace orvela::screens {

namespace {

int fit_one(int wanted, int room, int frame) {
  const int inside = room - frame;
  return inside > 0 ? std::min(wanted, inside) : wanted;
}

}  // namespace

Size fit_inside(Size wanted, Size work_area, Frame frame) {
  return {fit_one(wanted.width, work_area.width, frame.left + frame.right),
          fit_one(wanted.height, work_area.height, frame.top + frame.bottom)};
}

}  // namespace orvela::screens
