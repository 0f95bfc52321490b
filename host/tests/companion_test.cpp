// The companion server's rules without a server: who may connect (address ranges, Host and
// Origin), which paths serve what, tokens and roles, the refusal limit, and removing a device.

#include <chrono>
#include <ostream>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "companion/address.hpp"
#include "companion/devices.hpp"
#include "companion/frames.hpp"
#include "companion/gate.hpp"
#include "companion/interfaces.hpp"
#include "companion/limiter.hpp"
#include "companion/tokens.hpp"

using namespace orvela::companion;
using namespace std::chrono_literals;

namespace {

struct ReachCase {
  const char* label;
  const char* address;
  bool parses;
  Reach reach;
  friend void PrintTo(const ReachCase& c, std::ostream* os) { *os << c.label; }
};

}  // namespace

class AddressReach : public testing::TestWithParam<ReachCase> {};
TEST_P(AddressReach, OnlyTheLocalNetworkIsLetIn) {
  const auto& c = GetParam();
  const auto parsed = parse_ip(c.address);
  ASSERT_EQ(parsed.has_value(), c.parses);
  if (parsed) EXPECT_EQ(reach_of(*parsed), c.reach);
}
INSTANTIATE_TEST_SUITE_P(
    Ranges, AddressReach,
    testing::Values(ReachCase{"ten", "10.1.2.3", true, Reach::private_range},
                    ReachCase{"one_seventy_two_low_edge", "172.16.0.1", true, Reach::private_range},
                    ReachCase{"one_seventy_two_high_edge", "172.31.255.254", true, Reach::private_range},
                    ReachCase{"one_seventy_two_just_above", "172.32.0.1", true, Reach::outside},
                    ReachCase{"one_seventy_two_just_below", "172.15.255.255", true, Reach::outside},
                    ReachCase{"one_ninety_two", "192.168.1.40", true, Reach::private_range},
                    ReachCase{"one_ninety_two_other", "192.169.1.40", true, Reach::outside},
                    ReachCase{"link_local_v4", "169.254.7.9", true, Reach::link_local},
                    ReachCase{"loopback_v4", "127.0.0.1", true, Reach::loopback},
                    ReachCase{"loopback_v4_other", "127.8.9.10", true, Reach::loopback},
                    ReachCase{"public_v4", "8.8.8.8", true, Reach::outside},
                    ReachCase{"test_net", "203.0.113.5", true, Reach::outside},
                    ReachCase{"shared_cgnat_is_not_private", "100.64.0.1", true, Reach::outside},
                    ReachCase{"unspecified", "0.0.0.0", true, Reach::outside},
                    ReachCase{"loopback_v6", "::1", true, Reach::loopback},
                    ReachCase{"bracketed_v6", "[::1]", true, Reach::loopback},
                    ReachCase{"unique_local_fd", "fd12:3456::1", true, Reach::private_range},
                    ReachCase{"unique_local_fc", "fc00::5", true, Reach::private_range},
                    ReachCase{"link_local_v6", "fe80::1", true, Reach::link_local},
                    ReachCase{"link_local_v6_with_zone", "fe80::1%wlan0", true, Reach::link_local},
                    ReachCase{"site_local_is_gone", "fec0::1", true, Reach::outside},
                    ReachCase{"global_v6", "2001:db8::1", true, Reach::outside},
                    ReachCase{"mapped_private", "::ffff:192.168.0.9", true, Reach::private_range},
                    ReachCase{"mapped_public", "::ffff:8.8.4.4", true, Reach::outside},
                    ReachCase{"mapped_loopback", "::ffff:127.0.0.1", true, Reach::loopback},
                    ReachCase{"v6_unspecified", "::", true, Reach::outside},
                    ReachCase{"a_name", "phone.local", false, Reach::outside},
                    ReachCase{"empty", "", false, Reach::outside},
                    ReachCase{"with_port", "10.0.0.1:80", false, Reach::outside},
                    ReachCase{"octal_looking", "010.0.0.1", false, Reach::outside}),
    [](const auto& info) { return info.param.label; });

namespace {

struct OriginCase {
  const char* label;
  const char* origin;
  const char* host;
  bool ok;
  friend void PrintTo(const OriginCase& c, std::ostream* os) { *os << c.label; }
};

}  // namespace

class OriginCheck : public testing::TestWithParam<OriginCase> {};
TEST_P(OriginCheck, OnlyOurOwnPagesByAddress) {
  const auto& c = GetParam();
  EXPECT_EQ(origin_is_ours(c.origin, c.host, 8765), c.ok);
}
INSTANTIATE_TEST_SUITE_P(
    Headers, OriginCheck,
    testing::Values(OriginCase{"our_page", "http://192.168.1.10:8765", "192.168.1.10:8765", true},
                    OriginCase{"localhost", "http://localhost:8765", "localhost:8765", true},
                    OriginCase{"v6_literal", "http://[fe80::1]:8765", "[fe80::1]:8765", true},
                    OriginCase{"no_origin", "", "192.168.1.10:8765", false},
                    OriginCase{"other_site", "http://evil.example", "192.168.1.10:8765", false},
                    OriginCase{"rebound_name", "http://evil.example:8765", "evil.example:8765", false},
                    OriginCase{"other_port", "http://192.168.1.10:9000", "192.168.1.10:8765", false},
                    OriginCase{"host_on_other_port", "http://192.168.1.10:9000", "192.168.1.10:9000", false},
                    OriginCase{"https_origin", "https://192.168.1.10:8765", "192.168.1.10:8765", false},
                    OriginCase{"null_origin", "null", "192.168.1.10:8765", false},
                    OriginCase{"other_address", "http://192.168.1.11:8765", "192.168.1.10:8765", false},
                    OriginCase{"trailing_path", "http://192.168.1.10:8765/", "192.168.1.10:8765", false},
                    OriginCase{"host_without_port", "http://192.168.1.10", "192.168.1.10", false},
                    OriginCase{"unbracketed_v6_host", "http://fe80::1:8765", "fe80::1:8765", false},
                    OriginCase{"app_scheme", "app://localhost", "localhost:8765", false}),
    [](const auto& info) { return info.param.label; });

TEST(Tokens, AreRandomLongAndKeptOnlyAsDigests) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const auto token = new_token();
    EXPECT_EQ(token.size(), 43U);
    EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    EXPECT_TRUE(seen.insert(token).second);
  }
  // The digest is SHA-256 as anyone computes it.
  EXPECT_EQ(token_digest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_TRUE(same_digest(token_digest("x"), token_digest("x")));
  EXPECT_FALSE(same_digest(token_digest("x"), token_digest("y")));
  EXPECT_FALSE(same_digest("ab", "abc"));
  for (int i = 0; i < 50; ++i) {
    const auto code = pairing_code();
    ASSERT_EQ(code.size(), 4U);
    EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos);
  }
}

namespace {

struct NameCase {
  const char* label;
  std::string raw;
  std::string clean;
  friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }
};

}  // namespace

class DeviceName : public testing::TestWithParam<NameCase> {};
TEST_P(DeviceName, IsReadableOnTheOperatorsScreen) { EXPECT_EQ(clean_name(GetParam().raw), GetParam().clean); }
INSTANTIATE_TEST_SUITE_P(
    Names, DeviceName,
    testing::Values(NameCase{"as_given", "Teléfono del director", "Teléfono del director"},
                    NameCase{"trimmed", "  Tableta  ", "Tableta"},
                    NameCase{"control_characters", "Tel\x1b[31m\nfono", "Tel [31m fono"},
                    NameCase{"empty", "", "Dispositivo"}, NameCase{"only_spaces", " \t ", "Dispositivo"},
                    NameCase{"bad_utf8", "Tel\xff", "Tel\xef\xbf\xbd"},
                    NameCase{"cut_between_characters", std::string(59, 'a') + "ñññ", std::string(59, 'a')}),
    [](const auto& info) { return info.param.label; });

TEST(DeviceBookPairing, ApprovalGivesItsOwnTokenAndRole) {
  DeviceBook book;
  const auto request = book.request("Teléfono del director", Role::control, "10.0.0.2", 7);
  ASSERT_TRUE(request);
  EXPECT_EQ(book.pending().size(), 1U);
  EXPECT_EQ(book.pairing(request->id)->code, request->code);

  const auto issued = book.approve(request->id, Role::view, 1000);
  ASSERT_TRUE(issued);
  EXPECT_TRUE(book.pending().empty());
  EXPECT_EQ(issued->device.name, "Teléfono del director");
  EXPECT_EQ(issued->device.role, Role::view);  // the operator's choice wins over the wish
  const Device* found = book.authenticate(issued->token);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->id, issued->device.id);
  // The book never holds the token itself, and the saved form neither.
  EXPECT_EQ(found->digest, token_digest(issued->token));
  EXPECT_EQ(book.save().dump().find(issued->token), std::string::npos);
  // A request is answered once.
  EXPECT_FALSE(book.approve(request->id, Role::control, 1000));
}

TEST(DeviceBookPairing, RequestsPerAddressAndInAllAreBounded) {
  DeviceBook book;
  const auto first = book.request("A", Role::control, "10.0.0.2", 1);
  const auto again = book.request("A otra vez", Role::control, "10.0.0.2", 2);
  ASSERT_TRUE(first && again);
  EXPECT_EQ(book.pending().size(), 1U);  // the newer request replaces the older one
  EXPECT_EQ(book.pairing(first->id), nullptr);
  for (std::size_t i = 1; i < kMaxPending; ++i) {
    ASSERT_TRUE(book.request("B", Role::view, "10.0.0." + std::to_string(10 + i), 10 + i));
  }
  const auto over = book.request("C", Role::view, "10.0.0.99", 99);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), kTooManyPending);
  // The phone gone: its request goes with it.
  EXPECT_TRUE(book.drop_connection(2));
  EXPECT_EQ(book.pending().size(), kMaxPending - 1);
  EXPECT_FALSE(book.drop_connection(2));
}

namespace {

struct TokenCase {
  const char* label;
  std::string token;
  bool accepted;
  friend void PrintTo(const TokenCase& c, std::ostream* os) { *os << c.label; }
};

}  // namespace

TEST(DeviceBookTokens, OnlyTheIssuedTokenOpens) {
  DeviceBook book;
  const auto a = book.add("Tableta", Role::view, 1);
  const auto b = book.add("Móvil", Role::control, 1);
  ASSERT_TRUE(a && b);
  const std::vector<TokenCase> cases = {
      {"its_own", a->token, true},
      {"another_device", b->token, true},
      {"empty", "", false},
      {"one_character_changed", a->token.substr(0, 42) + (a->token.back() == 'A' ? "B" : "A"), false},
      {"truncated", a->token.substr(0, 20), false},
      {"with_a_space", a->token + " ", false},
      {"the_digest_itself", a->device.digest, false},
  };
  for (const auto& c : cases) EXPECT_EQ(book.authenticate(c.token) != nullptr, c.accepted) << c.label;
}

TEST(DeviceBookRevocation, RemovingADeviceMakesOnlyItsTokenWorthless) {
  DeviceBook book;
  const auto a = book.add("Tableta", Role::view, 1);
  const auto b = book.add("Móvil", Role::control, 1);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(book.remove(a->device.id));
  EXPECT_EQ(book.authenticate(a->token), nullptr);
  EXPECT_NE(book.authenticate(b->token), nullptr);
  EXPECT_FALSE(book.remove(a->device.id));
  EXPECT_FALSE(book.remove("nobody"));
  // What is saved and read again after a restart holds the same: the removed one stays out.
  DeviceBook later;
  later.load(book.save());
  EXPECT_EQ(later.authenticate(a->token), nullptr);
  ASSERT_NE(later.authenticate(b->token), nullptr);
  EXPECT_EQ(later.authenticate(b->token)->role, Role::control);
}

TEST(DeviceBookSaved, DamagedEntriesAreLeftOutTheRestKept) {
  DeviceBook book;
  const auto good = book.add("Móvil", Role::control, 5);
  ASSERT_TRUE(good);
  auto saved = nlohmann::json::parse(book.save().dump());
  saved.push_back({{"id", "x"}, {"name", "sin rol"}, {"digest", std::string(64, 'a')}});
  saved.push_back({{"id", "y"}, {"name", "huella corta"}, {"role", "view"}, {"digest", "abc"}});
  saved.push_back({{"id", "z"}, {"name", "rol raro"}, {"role", "admin"}, {"digest", std::string(64, 'a')}});
  saved.push_back(42);
  DeviceBook later;
  later.load(saved);
  ASSERT_EQ(later.devices().size(), 1U);
  EXPECT_NE(later.authenticate(good->token), nullptr);
  later.load(nlohmann::json("not a list"));
  EXPECT_TRUE(later.devices().empty());
}

namespace {

struct PressCase {
  const char* label;
  std::string frame;
  Role role;
  std::optional<std::string> action;
  friend void PrintTo(const PressCase& c, std::ostream* os) { *os << c.label; }
};

}  // namespace

class Presses : public testing::TestWithParam<PressCase> {};
TEST_P(Presses, OnlyControlDevicesPressAndOnlyKnownButtons) {
  const auto& c = GetParam();
  EXPECT_EQ(press_action(c.frame, c.role), c.action);
}
INSTANTIATE_TEST_SUITE_P(
    Roles, Presses,
    testing::Values(
        PressCase{"control_steps", R"({"type":"press","action":"nextPart"})", Role::control, "nextPart"},
        PressCase{"control_blacks", R"({"type":"press","action":"toggleBlack"})", Role::control, "toggleBlack"},
        PressCase{"control_lyrics_only", R"({"type":"press","action":"toggleLyricsOnly"})", Role::control,
                  "toggleLyricsOnly"},
        PressCase{"view_only_cannot", R"({"type":"press","action":"nextPart"})", Role::view, std::nullopt},
        PressCase{"unknown_action", R"({"type":"press","action":"deleteAll"})", Role::control, std::nullopt},
        PressCase{"host_command_name", R"({"type":"press","action":"read_hymn_audio"})", Role::control, std::nullopt},
        PressCase{"other_type", R"({"type":"invoke","action":"nextPart"})", Role::control, std::nullopt},
        PressCase{"action_not_text", R"({"type":"press","action":3})", Role::control, std::nullopt},
        PressCase{"not_json", "nextPart", Role::control, std::nullopt},
        PressCase{"too_large", R"({"type":"press","action":"nextPart","x":")" + std::string(2000, 'x') + R"("})",
                  Role::control, std::nullopt}),
    [](const auto& info) { return info.param.label; });

TEST(RefusalLimit, FiveRefusalsSilenceAnAddressForAMinute) {
  RefusalLimiter limiter;
  const auto t0 = RefusalLimiter::Clock::time_point{} + 1h;
  for (int i = 1; i < RefusalLimiter::kRefusals; ++i) {
    EXPECT_FALSE(limiter.refused("10.0.0.2", t0 + i * 1s)) << i;
    EXPECT_FALSE(limiter.silenced("10.0.0.2", t0 + i * 1s));
  }
  EXPECT_TRUE(limiter.refused("10.0.0.2", t0 + 5s));
  EXPECT_TRUE(limiter.silenced("10.0.0.2", t0 + 5s));
  EXPECT_TRUE(limiter.silenced("10.0.0.2", t0 + 64s));
  EXPECT_FALSE(limiter.silenced("10.0.0.3", t0 + 6s));  // per address
  EXPECT_FALSE(limiter.silenced("10.0.0.2", t0 + 65s));
  // After the silence the count starts again.
  EXPECT_FALSE(limiter.refused("10.0.0.2", t0 + 66s));
  EXPECT_FALSE(limiter.silenced("10.0.0.2", t0 + 66s));
}

TEST(RefusalLimit, ASuccessOrTimeForgives) {
  RefusalLimiter limiter;
  const auto t0 = RefusalLimiter::Clock::time_point{} + 1h;
  for (int i = 0; i < 4; ++i) limiter.refused("10.0.0.2", t0);
  limiter.forgive("10.0.0.2");
  EXPECT_FALSE(limiter.refused("10.0.0.2", t0));
  EXPECT_FALSE(limiter.silenced("10.0.0.2", t0));
  for (int i = 0; i < 3; ++i) limiter.refused("10.0.0.4", t0);
  // Refusals spread over more than the memory never add up to a silence.
  EXPECT_FALSE(limiter.refused("10.0.0.4", t0 + RefusalLimiter::kMemory + 1s));
  EXPECT_FALSE(limiter.refused("10.0.0.4", t0 + RefusalLimiter::kMemory + 2s));
  EXPECT_FALSE(limiter.silenced("10.0.0.4", t0 + RefusalLimiter::kMemory + 2s));
}

TEST(RefusalLimit, ManyAddressesKeepTheSilencedOnes) {
  RefusalLimiter limiter;
  const auto t0 = RefusalLimiter::Clock::time_point{} + 1h;
  for (int i = 0; i < RefusalLimiter::kRefusals; ++i) limiter.refused("10.9.9.9", t0);
  for (std::size_t i = 0; i < 2 * RefusalLimiter::kAddresses; ++i) {
    limiter.refused("10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250), t0 + 1s);
  }
  EXPECT_TRUE(limiter.silenced("10.9.9.9", t0 + 2s));
}

namespace {

struct AssetCase {
  const char* label;
  const char* path;
  std::optional<std::string> served;
  friend void PrintTo(const AssetCase& c, std::ostream* os) { *os << c.label; }
};

}  // namespace

class CompanionAssets : public testing::TestWithParam<AssetCase> {};
TEST_P(CompanionAssets, OnlyTheCompanionsOwnFiles) { EXPECT_EQ(companion_asset(GetParam().path), GetParam().served); }
INSTANTIATE_TEST_SUITE_P(Paths, CompanionAssets,
                         testing::Values(AssetCase{"remote", "/remoto", "/remoto/index.html"},
                                         AssetCase{"remote_slash", "/remoto/", "/remoto/index.html"},
                                         AssetCase{"stage", "/escenario", "/escenario/index.html"},
                                         AssetCase{"overlay", "/superposicion", "/superposicion/index.html"},
                                         AssetCase{"payload", "/escenario/_payload.json", "/escenario/_payload.json"},
                                         AssetCase{"script", "/_nuxt/B3jtevk8.js", "/_nuxt/B3jtevk8.js"},
                                         AssetCase{"build_meta", "/_nuxt/builds/meta/abc-1.json",
                                                   "/_nuxt/builds/meta/abc-1.json"},
                                         AssetCase{"catalogue", "/data/himnos.json", std::nullopt},
                                         AssetCase{"timings", "/srt/219.srt", std::nullopt},
                                         AssetCase{"track", "/orvela/cantado/001.mp3", std::nullopt},
                                         AssetCase{"track_as_timing", "/srt/../orvela/cantado/001.mp3", std::nullopt},
                                         AssetCase{"climb_from_nuxt", "/_nuxt/../../etc/passwd", std::nullopt},
                                         AssetCase{"hidden_in_nuxt", "/_nuxt/.env", std::nullopt},
                                         AssetCase{"empty_segment", "/_nuxt//x.js", std::nullopt},
                                         AssetCase{"encoded", "/_nuxt/%2e%2e/x", std::nullopt},
                                         AssetCase{"operator_page", "/online/12", std::nullopt},
                                         AssetCase{"projection_page", "/proyeccion", std::nullopt},
                                         AssetCase{"bridge_command", "/get_audio_status", std::nullopt},
                                         AssetCase{"ipc_like", "/ipc/read_hymn_audio", std::nullopt},
                                         AssetCase{"near_page_name", "/remotox", std::nullopt},
                                         AssetCase{"under_a_page", "/remoto/../online", std::nullopt},
                                         AssetCase{"service_worker", "/sw.js", std::nullopt},
                                         AssetCase{"icon", "/icon.svg", "/icon.svg"}),
                         [](const auto& info) { return info.param.label; });

namespace {

struct GateCase {
  const char* label;
  const char* remote;
  const char* method;
  const char* path;
  const char* origin;
  bool upgrade;
  bool with_token;  // the device's token in the protocol list
  Route route;
  int status;
  bool counts;
  friend void PrintTo(const GateCase& c, std::ostream* os) { *os << c.label; }
};

constexpr std::uint16_t kPort = 8765;

}  // namespace

class Gate : public testing::TestWithParam<GateCase> {};
TEST_P(Gate, EveryRequestIsJudgedBeforeAnythingIsServed) {
  const auto& c = GetParam();
  DeviceBook book;
  const auto device = book.add("Móvil", Role::control, 1);
  ASSERT_TRUE(device);
  const RefusalLimiter limiter;
  const std::string host = "192.168.1.10:8765";
  const std::string protocols = c.with_token ? "orvela, token." + device->token : "orvela, token.nonsense";
  const Request request{c.remote, c.method, c.path, host, c.origin, protocols, c.upgrade};
  const auto verdict = judge(request, kPort, book, limiter, RefusalLimiter::Clock::now());
  EXPECT_EQ(verdict.route, c.route);
  EXPECT_EQ(verdict.status, c.status);
  EXPECT_EQ(verdict.counts, c.counts);
  if (c.route == Route::live) {
    ASSERT_NE(verdict.device, nullptr);
    EXPECT_EQ(verdict.device->id, device->device.id);
  }
}
constexpr const char* kOurs = "http://192.168.1.10:8765";
INSTANTIATE_TEST_SUITE_P(
    Requests, Gate,
    testing::Values(
        GateCase{"page_from_the_lan", "192.168.1.20", "GET", "/remoto", "", false, false, Route::asset, 0, false},
        GateCase{"page_from_mapped_v6", "::ffff:192.168.1.20", "GET", "/remoto", "", false, false, Route::asset, 0,
                 false},
        GateCase{"home_redirects", "10.0.0.2", "GET", "/", "", false, false, Route::home, 0, false},
        GateCase{"page_from_public_address", "203.0.113.9", "GET", "/remoto", "", false, false, Route::refused, 403,
                 false},
        GateCase{"live_from_public_address_even_with_token", "198.51.100.7", "GET", "/ws", kOurs, true, true,
                 Route::refused, 403, false},
        GateCase{"track_path", "10.0.0.2", "GET", "/orvela/cantado/001.mp3", "", false, false, Route::refused, 404,
                 false},
        GateCase{"post_to_a_page", "10.0.0.2", "POST", "/remoto", "", false, false, Route::refused, 405, false},
        GateCase{"pairing", "10.0.0.2", "GET", "/ws/emparejar", kOurs, true, false, Route::pair, 0, false},
        GateCase{"pairing_from_another_site", "10.0.0.2", "GET", "/ws/emparejar", "http://evil.example", true, false,
                 Route::refused, 403, true},
        GateCase{"pairing_without_origin", "10.0.0.2", "GET", "/ws/emparejar", "", true, false, Route::refused, 403,
                 true},
        GateCase{"pairing_not_a_websocket", "10.0.0.2", "GET", "/ws/emparejar", kOurs, false, false, Route::refused,
                 400, false},
        GateCase{"live_with_token", "10.0.0.2", "GET", "/ws", kOurs, true, true, Route::live, 0, false},
        GateCase{"live_without_valid_token", "10.0.0.2", "GET", "/ws", kOurs, true, false, Route::refused, 401, true},
        GateCase{"live_with_token_from_another_site", "10.0.0.2", "GET", "/ws", "http://evil.example", true, true,
                 Route::refused, 403, true}),
    [](const auto& info) { return info.param.label; });

TEST(GateSilence, ASilencedAddressGetsNothingElse) {
  DeviceBook book;
  const auto device = book.add("Móvil", Role::control, 1);
  ASSERT_TRUE(device);
  RefusalLimiter limiter;
  const auto now = RefusalLimiter::Clock::now();
  for (int i = 0; i < RefusalLimiter::kRefusals; ++i) limiter.refused("10.0.0.2", now);
  const std::string protocols = "orvela, token." + device->token;
  for (const char* path : {"/remoto", "/ws", "/ws/emparejar"}) {
    const Request request{"10.0.0.2", "GET", path, "192.168.1.10:8765", kOurs, protocols, true};
    EXPECT_EQ(judge(request, kPort, book, limiter, now).status, 429) << path;
  }
  // Its mapped IPv6 form is the same address.
  const Request mapped{"::ffff:10.0.0.2", "GET", "/remoto", "192.168.1.10:8765", "", "", false};
  EXPECT_EQ(judge(mapped, kPort, book, limiter, now).status, 429);
  const Request other{"10.0.0.3", "GET", "/remoto", "192.168.1.10:8765", "", "", false};
  EXPECT_EQ(judge(other, kPort, book, limiter, now).route, Route::asset);
}

TEST(GateCheck, APageAsksWhetherItsTokenStillHolds) {
  DeviceBook book;
  const auto device = book.add("Móvil", Role::control, 1);
  ASSERT_TRUE(device);
  const RefusalLimiter limiter;
  const auto ask = [&](const std::string& authorization) {
    const Request request{"10.0.0.2", "GET", "/ws", "192.168.1.10:8765", "", "", false, authorization};
    return judge(request, kPort, book, limiter, RefusalLimiter::Clock::now());
  };
  EXPECT_EQ(ask("Bearer " + device->token).route, Route::check);
  EXPECT_EQ(ask("Bearer " + device->token).status, 204);
  const auto wrong = ask("Bearer nonsense");
  EXPECT_EQ(wrong.status, 401);
  EXPECT_TRUE(wrong.counts);
  EXPECT_EQ(ask("").status, 400);
  book.remove(device->device.id);
  EXPECT_EQ(ask("Bearer " + device->token).status, 401);
}

TEST(Protocols, TheTokenRidesBesideTheProtocol) {
  EXPECT_EQ(offered_token("orvela, token.abc"), "abc");
  EXPECT_EQ(offered_token("token.abc,orvela"), "abc");
  EXPECT_EQ(offered_token("orvela"), "");
  EXPECT_EQ(offered_token(""), "");
}

TEST(Reachable, PrivateAddressesFirstBridgesLastNeverLoopbackOrPublic) {
  const auto v4 = [](const char* text) { return *parse_ip(text); };
  const std::vector<InterfaceAddress> found = {
      {"lo", v4("127.0.0.1")},       {"docker0", v4("172.17.0.1")}, {"eth0", v4("203.0.113.4")},
      {"wlan0", v4("192.168.1.10")}, {"usb0", v4("169.254.3.3")},   {"wlan0", v4("192.168.1.10")},
  };
  EXPECT_EQ(reachable_addresses(found), (std::vector<std::string>{"192.168.1.10", "169.254.3.3", "172.17.0.1"}));
}

TEST(FreePort, SkipsAPortSomethingListensOn) {
  // A port is taken by binding it here; the next free one is offered instead.
  const auto first = first_free_port(42000);
  ASSERT_TRUE(first);
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(*first);
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(fd, 1), 0);
  const auto offered = first_free_port(*first);
  ::close(fd);
  ASSERT_TRUE(offered);
  EXPECT_GT(*offered, *first);
}
