// Where the projection window goes: the monitor rule, what a change of monitors does, and the
// state the page receives. What a view does after its web process died.

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "screens/placement.hpp"
#include "screens/recovery.hpp"

using namespace orvela::screens;

namespace {

const Monitor kLaptop{"eDP-1", "", 0, 0, 1280, 720};
const Monitor kProjector{"HDMI-1", "", 1280, 0, 1920, 1080};
const Monitor kTv{"DP-2", "Sala TV", 3200, 0, 3840, 2160};

constexpr std::optional<std::size_t> kNone = std::nullopt;

}  // namespace

struct ChooseCase {
  const char* label;
  std::vector<Monitor> monitors;
  std::string wanted;
  std::optional<std::size_t> operator_monitor;
  std::optional<std::size_t> expected;
  friend void PrintTo(const ChooseCase& c, std::ostream* os) { *os << c.label; }
};
class ChooseMonitor : public testing::TestWithParam<ChooseCase> {};
TEST_P(ChooseMonitor, PicksTheProjectorOrNone) {
  const auto& c = GetParam();
  EXPECT_EQ(choose_monitor(c.monitors, c.wanted, c.operator_monitor), c.expected);
}
INSTANTIATE_TEST_SUITE_P(
    Rule, ChooseMonitor,
    testing::Values(ChooseCase{"no_monitor", {}, "", kNone, kNone},
                    ChooseCase{"one_monitor_is_an_ordinary_window", {kLaptop}, "", 0, kNone},
                    ChooseCase{"one_monitor_even_when_chosen", {kLaptop}, "eDP-1", 0, kNone},
                    ChooseCase{"first_that_is_not_the_operators", {kLaptop, kProjector}, "", 0, 1},
                    ChooseCase{"operator_on_the_second", {kLaptop, kProjector}, "", 1, 0},
                    ChooseCase{"operator_unknown_takes_the_first", {kLaptop, kProjector}, "", kNone, 0},
                    ChooseCase{"three_monitors_skips_the_operators", {kProjector, kLaptop, kTv}, "", 0, 1},
                    ChooseCase{"choice_wins", {kLaptop, kProjector, kTv}, "DP-2", 0, 2},
                    ChooseCase{"choice_may_be_the_operators", {kLaptop, kProjector}, "eDP-1", 0, 0},
                    ChooseCase{"choice_not_connected_gives_the_default", {kLaptop, kProjector}, "DP-2", 0, 1},
                    ChooseCase{"choice_is_compared_exactly", {kLaptop, kProjector, kTv}, "dp-2", 0, 1}),
    [](const auto& info) { return info.param.label; });

struct ChangeCase {
  const char* label;
  std::vector<Monitor> monitors;  // after the change
  std::string placed_on;
  std::string wanted;
  std::optional<std::size_t> operator_monitor;
  bool close;
  std::optional<std::size_t> monitor;
  friend void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.label; }
};
class ReplaceAfterChange : public testing::TestWithParam<ChangeCase> {};
TEST_P(ReplaceAfterChange, ClosesOrPlacesAgain) {
  const auto& c = GetParam();
  const Replacement r = replace_after_change(c.monitors, c.placed_on, c.wanted, c.operator_monitor);
  EXPECT_EQ(r.close, c.close);
  EXPECT_EQ(r.monitor, c.monitor);
}
INSTANTIATE_TEST_SUITE_P(
    Changes, ReplaceAfterChange,
    testing::Values(
        ChangeCase{"projector_unplugged_closes", {kLaptop}, "HDMI-1", "", 0, true, kNone},
        ChangeCase{"chosen_projector_unplugged_closes", {kLaptop, kTv}, "HDMI-1", "HDMI-1", 0, true, kNone},
        ChangeCase{"its_monitor_moved_stays_on_it", {kProjector, kLaptop}, "HDMI-1", "", 1, false, 0},
        ChangeCase{"second_monitor_plugged_into_an_ordinary_window", {kLaptop, kProjector}, "", "", 0, false, 1},
        ChangeCase{"chosen_monitor_back_moves_there", {kLaptop, kProjector, kTv}, "HDMI-1", "DP-2", 0, false, 2},
        ChangeCase{
            "operators_monitor_gone_leaves_an_ordinary_window", {kProjector}, "HDMI-1", "", kNone, false, kNone}),
    [](const auto& info) { return info.param.label; });

TEST(ProjectionStateJson, NumbersMonitorsFromOneAndMarksTheOperators) {
  ProjectionState s;
  s.open = true;
  s.placed_on = "HDMI-1";
  s.wanted = "";
  s.monitors = {kLaptop, kTv};
  s.operator_monitor = 0;
  EXPECT_EQ(to_json(s).dump(),
            R"({"open":true,"monitor":"HDMI-1","chosen":"","monitors":[)"
            R"({"number":1,"connector":"eDP-1","model":"","width":1280,"height":720,"operator":true},)"
            R"({"number":2,"connector":"DP-2","model":"Sala TV","width":3840,"height":2160,"operator":false}]})");
}

// A crashed view: each step is a crash (or the operator's retry) so many seconds after the start.
struct CrashStep {
  int at_s;
  bool retry = false;
  AfterCrash expected = AfterCrash::reload;  // for a crash
};
struct CrashCase {
  const char* label;
  std::vector<CrashStep> steps;
  friend void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.label; }
};
class CrashRecovery : public testing::TestWithParam<CrashCase> {};
TEST_P(CrashRecovery, ReloadsUnlessTheReloadDiedAtOnce) {
  CrashPolicy policy;
  const auto start = CrashPolicy::Clock::time_point{} + std::chrono::hours(1);
  for (const CrashStep& step : GetParam().steps) {
    const auto now = start + std::chrono::seconds(step.at_s);
    if (step.retry) {
      policy.retried(now);
    } else {
      EXPECT_EQ(policy.crashed(now), step.expected) << "crash at " << step.at_s << " s";
    }
  }
}
constexpr auto kAsk = AfterCrash::ask;
INSTANTIATE_TEST_SUITE_P(
    Policy, CrashRecovery,
    testing::Values(CrashCase{"first_crash_reloads", {{0}}},
                    CrashCase{"crash_long_after_a_reload_reloads_again", {{0}, {600}, {1200}}},
                    CrashCase{"crash_right_after_the_reload_asks", {{0}, {3, false, kAsk}}},
                    CrashCase{"just_inside_the_settling_time_asks", {{0}, {19, false, kAsk}}},
                    CrashCase{"at_the_settling_time_reloads", {{0}, {20}}},
                    // Asking starts no load: a crash of the view left down asks again without looping.
                    CrashCase{"asking_twice_does_not_reload", {{0}, {3, false, kAsk}, {30, false, kAsk}}},
                    CrashCase{"retry_that_dies_at_once_asks_again",
                              {{0}, {3, false, kAsk}, {60, true}, {62, false, kAsk}}},
                    CrashCase{"retry_that_holds_reloads_on_a_later_crash", {{0}, {3, false, kAsk}, {60, true}, {900}}}),
    [](const auto& info) { return info.param.label; });

// A view whose process stops answering: each step is what the view reported, or a check of whether
// to end its process, so many milliseconds after the start.
enum class Hang { answers, silent, check, replaced };
struct HangStep {
  int at_ms;
  Hang what;
  bool ends = false;  // for a check
};
struct HangCase {
  const char* label;
  std::vector<HangStep> steps;
  friend void PrintTo(const HangCase& c, std::ostream* os) { *os << c.label; }
};
class HangWatch : public testing::TestWithParam<HangCase> {};
TEST_P(HangWatch, EndsAProcessSilentForTheLimitOnce) {
  HangPolicy policy;
  const auto start = HangPolicy::Clock::time_point{} + std::chrono::hours(1);
  for (const HangStep& step : GetParam().steps) {
    const auto now = start + std::chrono::milliseconds(step.at_ms);
    switch (step.what) {
      case Hang::answers: policy.changed(true, now); break;
      case Hang::silent: policy.changed(false, now); break;
      case Hang::replaced: policy.replaced(); break;
      case Hang::check: EXPECT_EQ(policy.due(now), step.ends) << "check at " << step.at_ms << " ms"; break;
    }
  }
}
INSTANTIATE_TEST_SUITE_P(
    Policy, HangWatch,
    testing::Values(
        HangCase{"answering_never_ends", {{0, Hang::answers}, {10000, Hang::check}}},
        HangCase{
            "answering_again_in_time_ends_nothing",
            {{0, Hang::silent}, {4999, Hang::check}, {4999, Hang::answers}, {5000, Hang::check}, {9000, Hang::check}}},
        HangCase{"silent_for_the_limit_ends_the_process",
                 {{0, Hang::silent}, {4999, Hang::check}, {5000, Hang::check, true}}},
        // Still silent when told again: the hang counts from its start.
        HangCase{"silent_told_twice_counts_from_the_first",
                 {{0, Hang::silent}, {3000, Hang::silent}, {5000, Hang::check, true}}},
        HangCase{"one_hang_ends_once", {{0, Hang::silent}, {5000, Hang::check, true}, {9000, Hang::check}}},
        HangCase{"a_later_hang_ends_again",
                 {{0, Hang::silent},
                  {5000, Hang::check, true},
                  {6000, Hang::answers},
                  {7000, Hang::silent},
                  {12000, Hang::check, true}}},
        HangCase{"a_new_process_starts_with_a_clean_slate",
                 {{0, Hang::silent},
                  {5000, Hang::check, true},
                  {5100, Hang::replaced},
                  {9000, Hang::check},
                  {9000, Hang::silent},
                  {13999, Hang::check},
                  {14000, Hang::check, true}}}),
    [](const auto& info) { return info.param.label; });

// As the shell runs them: an ended hang is a crash. A page that hangs again right after its reload
// is left down for the operator instead of being ended and reloaded in a loop.
TEST(HangWatch, AHangRightAfterTheReloadIsLeftDown) {
  HangPolicy hang;
  CrashPolicy crash;
  const auto start = HangPolicy::Clock::time_point{} + std::chrono::hours(1);
  auto hangs_at = [&](int at_s) {
    const auto from = start + std::chrono::seconds(at_s);
    hang.changed(false, from);
    EXPECT_TRUE(hang.due(from + HangPolicy::kLimit));
    hang.replaced();
    return crash.crashed(from + HangPolicy::kLimit);
  };
  EXPECT_EQ(hangs_at(0), AfterCrash::reload);
  EXPECT_EQ(hangs_at(600), AfterCrash::reload);
  EXPECT_EQ(hangs_at(610), AfterCrash::ask);
}
