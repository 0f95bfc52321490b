// The operator's window on the laptops churches have: never larger, title bar included, than
// the work area of its monitor, and never smaller than the configured size where that fits.

#include <ostream>

#include <gtest/gtest.h>

#include "screens/window_fit.hpp"

using namespace orvela::screens;

namespace {

constexpr Size kWanted{1280, 720};
// A title bar of 30 and a one-pixel border, as a typical window manager draws it.
constexpr Frame kTitled{1, 1, 30, 1};

}  // namespace

struct FitCase {
  const char* label;
  Size work_area;
  Frame frame;
  Size expected;
  friend void PrintTo(const FitCase& c, std::ostream* os) { *os << c.label; }
};
class FitInside : public testing::TestWithParam<FitCase> {};
TEST_P(FitInside, HoldsTheWholeWindow) {
  const auto& c = GetParam();
  EXPECT_EQ(fit_inside(kWanted, c.work_area, c.frame), c.expected);
}
INSTANTIATE_TEST_SUITE_P(
    Monitors, FitInside,
    testing::Values(FitCase{"full_hd_keeps_the_configured_size", {1920, 1050}, kTitled, {1280, 720}},
                    FitCase{"a_1366x768_laptop_with_a_panel", {1366, 740}, kTitled, {1280, 709}},
                    FitCase{"a_1280x720_laptop_with_a_title_bar", {1280, 720}, kTitled, {1278, 689}},
                    FitCase{"no_frame_exactly_the_work_area", {1280, 720}, {}, {1280, 720}},
                    FitCase{"a_side_panel_takes_width", {1216, 768}, kTitled, {1214, 720}},
                    FitCase{"unknown_work_area_keeps_the_size", {0, 0}, kTitled, {1280, 720}},
                    FitCase{"a_work_area_smaller_than_the_frame_keeps_the_size", {2, 20}, kTitled, {1280, 720}}),
    [](const auto& info) { return std::string(info.param.label); });
