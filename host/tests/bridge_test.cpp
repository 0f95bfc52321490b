// Calls from the page, without a window: who may call what, argument decoding and refusal texts,
// event names and listeners.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <optional>
#include <span>

#include <fcntl.h>
#include <unistd.h>

#include "audio_pack/audio_pack.hpp"
#include "audio_pack/commands.hpp"
#include "bridge/commands.hpp"
#include "bridge/events.hpp"
#include "bridge/file_part.hpp"
#include "bridge/ipc.hpp"
#include "support/fake_app.hpp"

using namespace orvela;
using namespace orvela::bridge;
namespace fs = std::filesystem;

namespace {

// The shell's operations as the table sees them: recorded, answered with 1.
void add_recording_shell(CommandTable& commands, std::vector<std::string>& handled) {
  for (const char* name : {"event:listen", "dialog:open"}) {
    commands.add(name, {RunsOn::main_thread, [&handled, name](const Call&) -> std::expected<Job, std::string> {
                          return Job([&handled, name](const Responder& respond) {
                            handled.emplace_back(name);
                            respond(Reply::json(1));
                          });
                        }});
  }
}

struct Fixture {
  test::FakeAppHandle app;
  std::vector<std::string> handled;
  CommandTable commands;
  ShellConfig config = default_shell_config("Orvela Zorvana");
  ThreadPool pool{2};

  Fixture() {
    audio_pack::register_commands(commands, app);
    add_recording_shell(commands, handled);
  }

  Reply call(std::string command, nlohmann::json args = nlohmann::json::object(), bool bytes = false) {
    std::promise<Reply> promise;
    auto future = promise.get_future();
    auto shared = std::make_shared<std::promise<Reply>>(std::move(promise));
    dispatch(commands, config, "main", pool, Call{std::move(command), std::move(args), bytes},
             [shared](Reply r) { shared->set_value(std::move(r)); });
    return future.get();
  }
};

}  // namespace

struct Refusal {
  std::string command;
  nlohmann::json args;
  bool bytes;
  std::string text;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.command << ' ' << c.args.dump(); }

class RefusalTest : public testing::TestWithParam<Refusal> {};

TEST_P(RefusalTest, IsRefusedWithTheExactText) {
  Fixture f;
  const auto& c = GetParam();
  const Reply r = f.call(c.command, c.args, c.bytes);
  EXPECT_EQ(r.kind, Reply::Kind::Error);
  EXPECT_EQ(r.text, c.text);
  EXPECT_EQ(test::tree(f.app.root()), std::set<std::string>{}) << "a refused call must not run its command";
}

INSTANTIATE_TEST_SUITE_P(
    Calls, RefusalTest,
    testing::Values(
        Refusal{"Get_Audio_Status", {}, false, "Command Get_Audio_Status not found"},
        Refusal{"delete_everything", {}, false, "Command delete_everything not found"},
        Refusal{"window:set_size", {}, false, "Command window:set_size not allowed by ACL"},
        Refusal{"dialog:confirm", {}, false, "Command dialog:confirm not allowed by ACL"},
        Refusal{"dialog:message", {}, false, "Command dialog:message not allowed by ACL"},
        Refusal{"fs:read_file", {}, false, "Command fs:read_file not allowed by ACL"},
        // Granted but not offered by this shell.
        Refusal{"window:title", {}, false, "Command window:title not found"},
        Refusal{"read_hymn_audio", {{"hymnType", "cantado"}}, false,
                "invalid args `filename` for command `read_hymn_audio`: command read_hymn_audio missing required "
                "key filename"},
        Refusal{"read_hymn_audio", {{"filename", "001.mp3"}}, false,
                "invalid args `hymnType` for command `read_hymn_audio`: command read_hymn_audio missing required "
                "key hymnType"},
        // The rendition travels as hymnType; no other key stands in for it.
        Refusal{"read_hymn_audio", {{"rendition", "cantado"}, {"filename", "001.mp3"}}, false,
                "invalid args `hymnType` for command `read_hymn_audio`: command read_hymn_audio missing required "
                "key hymnType"},
        Refusal{"read_hymn_audio", {{"hymnType", 3}, {"filename", "001.mp3"}}, false,
                "invalid args `hymnType` for command `read_hymn_audio`: invalid type: integer `3`, expected a "
                "string"},
        Refusal{"download_audio_pack", {{"url", 42}}, false,
                "invalid args `url` for command `download_audio_pack`: invalid type: integer `42`, expected a "
                "string"},
        Refusal{"import_audio_zip", {{"zipPath", nullptr}}, false,
                "invalid args `zipPath` for command `import_audio_zip`: invalid type: null, expected a string"},
        Refusal{"import_audio_zip", nlohmann::json::array({"x"}), false,
                "invalid args `zipPath` for command `import_audio_zip`: command import_audio_zip missing required "
                "key zipPath"},
        Refusal{"import_audio_zip", {}, true,
                "invalid args `zipPath` for command `import_audio_zip`: command import_audio_zip expected a value "
                "for key zipPath but the IPC call used a bytes payload"}));

TEST(Dispatch, StatusAnswersAtOnceWithEveryFieldInOrder) {
  Fixture f;
  const Reply r = f.call("get_audio_status", {{"extra", true}});
  ASSERT_EQ(r.kind, Reply::Kind::Json) << r.text;
  const auto status = nlohmann::ordered_json::parse(r.text);
  std::vector<std::string> keys;
  for (const auto& [k, v] : status.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"ready", "cantadoCount", "instrumentalCount", "acapellaCount",
                                            "totalCount", "installedBytes", "targetDir", "foundDownloadZip"}));
  EXPECT_EQ(status["totalCount"], 0);
  EXPECT_EQ(test::tree(f.app.root()), std::set<std::string>{}) << "a status request creates nothing";
}

TEST(Dispatch, CancelAnswersNullWhetherOrNotATaskRuns) {
  Fixture f;
  for (bool running : {false, true}) {
    std::optional<audio_pack::BusyGuard> task;
    if (running) task.emplace(*audio_pack::BusyGuard::acquire());
    const Reply r = f.call("cancel_audio_task", {});
    ASSERT_EQ(r.kind, Reply::Kind::Json) << r.text;
    EXPECT_EQ(r.text, "null");
    EXPECT_EQ(audio_pack::audio_task_cancelled(), running);
  }
  EXPECT_FALSE(audio_pack::audio_task_cancelled()) << "the request ends with its task";
}

TEST(Dispatch, ExtraMembersAreIgnoredAndCommandErrorsPassThrough) {
  Fixture f;
  const Reply r = f.call("read_hymn_audio", {{"hymnType", "cantado"}, {"filename", "001.mp3"}, {"x", 1}});
  EXPECT_EQ(r.kind, Reply::Kind::Error);
  EXPECT_EQ(r.text, "Audios locales no disponibles");
}

TEST(Dispatch, ATrackIsAnsweredAsItsOpenFile) {
  Fixture f;
  test::write_file(f.app.library() / "cantado" / "007 - Titulo.mp3", "siete");
  const Reply r = f.call("read_hymn_audio", {{"hymnType", "Cantado"}, {"filename", "7.mp3"}});
  ASSERT_EQ(r.kind, Reply::Kind::File) << r.text;
  EXPECT_EQ(r.file->size, 5u);
  char bytes[16] = {};
  EXPECT_EQ(::read(r.file->fd.get(), bytes, sizeof bytes), 5);
  EXPECT_STREQ(bytes, "siete");
}

TEST(Dispatch, GrantedShellOperationsReachTheShell) {
  Fixture f;
  EXPECT_EQ(f.call("event:listen", {{"event", "audio-pack://progress"}, {"handler", 3}}).kind, Reply::Kind::Json);
  EXPECT_EQ(f.call("dialog:open", {{"options", nlohmann::json::object()}}).kind, Reply::Kind::Json);
  EXPECT_EQ(f.handled, (std::vector<std::string>{"event:listen", "dialog:open"}));
}

TEST(CapabilityTable, GrantsTheDocumentedOperationsToMainOnly) {
  const auto config = default_shell_config("Orvela Zorvana");
  ASSERT_EQ(config.capabilities.size(), 1u);
  EXPECT_EQ(config.capabilities[0].operations.size(), 94u);
  EXPECT_TRUE(config.allows("main", "event:listen"));
  EXPECT_TRUE(config.allows("main", "dialog:open"));
  EXPECT_TRUE(config.allows("main", "dialog:save"));
  EXPECT_FALSE(config.allows("other", "event:listen"));
  EXPECT_FALSE(config.allows("main", "dialog:ask"));
  EXPECT_FALSE(config.allows("main", "window:close"));
}

struct NameCase {
  std::string name;
  bool valid;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }
class EventNameTest : public testing::TestWithParam<NameCase> {};
TEST_P(EventNameTest, FollowsTheCharacterRule) {
  EXPECT_EQ(is_valid_event_name(GetParam().name), GetParam().valid) << GetParam().name;
}
INSTANTIATE_TEST_SUITE_P(Names, EventNameTest,
                         testing::Values(NameCase{"audio-pack://progress", true}, NameCase{"a_b:c/d-e", true},
                                         NameCase{"canción", true}, NameCase{"日本語", true},
                                         NameCase{"имя1", true}, NameCase{"has space", false},
                                         NameCase{"dot.name", false}, NameCase{"x\"y", false},
                                         NameCase{"bad\xC3", false}, NameCase{"emoji😀", false}));

TEST(EventNames, RefusalText) {
  EXPECT_EQ(invalid_event_name_text("a b"), "only alphanumeric, '-', '/', ':', '_' permitted for event names: a b");
}

TEST(EventHub, DeliversToEveryListenerOfTheNameOnly) {
  EventHub hub;
  const auto a = hub.listen("audio-pack://progress", 10);
  const auto b = hub.listen("audio-pack://progress", 11);
  hub.listen("other", 12);
  EXPECT_NE(a, b);
  const auto script = hub.delivery_script("audio-pack://progress", {{"stage", "done"}});
  ASSERT_TRUE(script.has_value());
  EXPECT_NE(script->find("[[10," + std::to_string(a) + "],[11," + std::to_string(b) + "]]"), std::string::npos);
  EXPECT_NE(script->find("{\"stage\":\"done\"}"), std::string::npos);

  hub.unlisten("audio-pack://progress", a);
  hub.unlisten("audio-pack://progress", b);
  EXPECT_FALSE(hub.delivery_script("audio-pack://progress", nullptr).has_value()) << "no listener: dropped";
}

TEST(EventHub, PayloadCannotBreakOutOfTheScript) {
  EventHub hub;
  hub.listen("e", 1);
  const auto script = hub.delivery_script("e", {{"message", "\");alert(1);//</script>\u2028"}});
  ASSERT_TRUE(script.has_value());
  // The payload stays one JSON string literal.
  EXPECT_NE(script->find(R"(\");alert(1);//</script>)"), std::string::npos);
}

// ---- from the transport to a call ----

std::vector<std::uint8_t> body_of(std::string_view text) { return {text.begin(), text.end()}; }

struct DecodeCase {
  std::string label, path, content_type, body;
  std::string command;  // expected, when it decodes
  nlohmann::json args;
  bool bytes = false;
  std::string refusal;  // expected, when it does not
};
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.label; }
class DecodeCall : public testing::TestWithParam<DecodeCase> {};
TEST_P(DecodeCall, ReadsNameAndArguments) {
  const auto& c = GetParam();
  const auto call = decode_call(c.path, c.content_type, body_of(c.body));
  if (!c.refusal.empty()) {
    ASSERT_FALSE(call);
    EXPECT_EQ(call.error(), c.refusal);
    return;
  }
  ASSERT_TRUE(call) << call.error();
  EXPECT_EQ(call->command, c.command);
  EXPECT_EQ(call->args, c.args);
  EXPECT_EQ(call->bytes_payload, c.bytes);
}
INSTANTIATE_TEST_SUITE_P(
    Requests, DecodeCall,
    testing::Values(
        DecodeCase{"json_body", "/read_hymn_audio", "text/plain;charset=UTF-8", R"({"filename":"7.mp3"})",
                   "read_hymn_audio", {{"filename", "7.mp3"}}},
        DecodeCase{"empty_body_is_no_arguments", "/get_audio_status", "", "", "get_audio_status",
                   nlohmann::json::object()},
        DecodeCase{"percent_encoded_name", "/event%3Alisten", "text/plain", "{}", "event:listen",
                   nlohmann::json::object()},
        DecodeCase{"bytes_payload", "/import_audio_zip", "application/octet-stream", "{\"zipPath\":\"x\"}",
                   "import_audio_zip", nlohmann::json::object(), true},
        DecodeCase{"not_json", "/import_audio_zip", "text/plain", "{zipPath", "", {}, false,
                   "invalid args for command `import_audio_zip`: malformed JSON"}),
    [](const auto& info) { return info.param.label; });

struct IpcCase {
  std::string label;
  bridge::IpcRequest request;
  int status;
  std::string body;  // expected start of the body
};
void PrintTo(const IpcCase& c, std::ostream* os) { *os << c.label; }
class ServeIpc : public testing::TestWithParam<IpcCase> {};
TEST_P(ServeIpc, AnswersWithStatusTypeAndCorsHeaders) {
  Fixture f;
  const auto& c = GetParam();
  std::promise<SchemeResponse> answered;
  bridge::serve_ipc(
      c.request,
      [&f](const Call& call, Responder respond) {
        dispatch(f.commands, f.config, "main", f.pool, call, std::move(respond));
      },
      [&answered](SchemeResponse r) { answered.set_value(std::move(r)); });
  const SchemeResponse r = answered.get_future().get();
  EXPECT_EQ(r.status, c.status);
  EXPECT_TRUE(std::string(r.body.begin(), r.body.end()).starts_with(c.body))
      << std::string(r.body.begin(), r.body.end());
  EXPECT_NE(std::find(r.headers.begin(), r.headers.end(),
                      std::pair<std::string, std::string>{"Access-Control-Allow-Origin", "app://localhost"}),
            r.headers.end());
}
const std::string kStatusBody = "{}";
INSTANTIATE_TEST_SUITE_P(
    Requests, ServeIpc,
    testing::Values(IpcCase{"preflight", {"OPTIONS", std::nullopt, "/get_audio_status", "", {}, true}, 204, ""},
                    IpcCase{"no_origin", {"POST", std::nullopt, "/get_audio_status", "", {}, true}, 403,
                            "Origen no permitido"},
                    IpcCase{"foreign_origin", {"POST", "https://example.org", "/get_audio_status", "", {}, true}, 403,
                            "Origen no permitido"},
                    IpcCase{"untrusted_view", {"POST", "app://localhost", "/get_audio_status", "", {}, false}, 403,
                            "Vista no permitida"},
                    IpcCase{"refused_call", {"POST", "app://localhost", "/nothing", "", {}, true}, 400,
                            "Command nothing not found"},
                    IpcCase{"answered_call", {"POST", "app://localhost", "/get_audio_status", "", {}, true}, 200,
                            "{\"ready\":false"}),
    [](const auto& info) { return info.param.label; });

TEST(ServeIpc, BytesAnswerTravelsRaw) {
  const SchemeResponse r = bridge::to_response(Reply::raw({0, 255, 7}));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.content_type, "application/octet-stream");
  EXPECT_EQ(r.body, (std::vector<std::uint8_t>{0, 255, 7}));
}

TEST(ServeIpc, FileAnswerTravelsRawFromItsDescriptor) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const orvela::Fd keep(fds[1]);
  const SchemeResponse r = bridge::to_response(Reply::raw(orvela::FileBody{orvela::Fd(fds[0]), 42}));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.content_type, "application/octet-stream");
  EXPECT_TRUE(r.body.empty());
  ASSERT_TRUE(r.file);
  EXPECT_EQ(r.file->fd.get(), fds[0]);
  EXPECT_EQ(r.file->size, 42u);
}

// ---- parts of a file answer ----

struct RangeCase {
  std::string label;
  std::string header;
  std::optional<bridge::ByteRange> range;
};
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.label; }
class ParseRange : public testing::TestWithParam<RangeCase> {};
TEST_P(ParseRange, ReadsOneRangeOrNone) {
  const auto got = bridge::parse_range(GetParam().header);
  const auto& want = GetParam().range;
  ASSERT_EQ(got.has_value(), want.has_value());
  if (want) {
    EXPECT_EQ(got->first, want->first);
    EXPECT_EQ(got->last, want->last);
  }
}
INSTANTIATE_TEST_SUITE_P(
    Headers, ParseRange,
    testing::Values(
        RangeCase{"both_ends", "bytes=0-1023", bridge::ByteRange{0, 1023}},
        RangeCase{"open_end", "bytes=4194304-", bridge::ByteRange{4194304, std::nullopt}},
        RangeCase{"one_byte", "bytes=7-7", bridge::ByteRange{7, 7}}, RangeCase{"suffix", "bytes=-500", std::nullopt},
        RangeCase{"several", "bytes=0-1,5-6", std::nullopt}, RangeCase{"last_before_first", "bytes=9-3", std::nullopt},
        RangeCase{"other_unit", "items=0-1", std::nullopt}, RangeCase{"spaces", "bytes= 0-1", std::nullopt},
        RangeCase{"text", "bytes=a-b", std::nullopt},
        RangeCase{"too_large", "bytes=99999999999999999999-", std::nullopt}, RangeCase{"empty", "", std::nullopt}),
    [](const auto& info) { return info.param.label; });

namespace {

// A file of `size` bytes, each its offset modulo 251, opened as a file answer.
struct PatternFile {
  test::TempDir dir;
  std::size_t size;
  explicit PatternFile(std::size_t n) : size(n) {
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; i++) bytes[i] = static_cast<char>(i % 251);
    test::write_file(dir.path() / "track.mp3", bytes);
  }
  Reply reply() const {
    return Reply::raw(FileBody{Fd(::open((dir.path() / "track.mp3").c_str(), O_RDONLY | O_CLOEXEC)), size});
  }
  std::vector<std::uint8_t> bytes(std::size_t first, std::size_t count) const {
    std::vector<std::uint8_t> out(count);
    for (std::size_t i = 0; i < count; i++) out[i] = static_cast<std::uint8_t>((first + i) % 251);
    return out;
  }
};

// What a file answer sends: `size` bytes from where its descriptor stands.
std::vector<std::uint8_t> sent(const SchemeResponse& r) {
  if (!r.file) return {};
  std::vector<std::uint8_t> out(r.file->size);
  std::size_t got = 0;
  while (got < out.size()) {
    const auto n = ::read(r.file->fd.get(), out.data() + got, out.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return out;
}

std::optional<std::string> header(const SchemeResponse& r, std::string_view name) {
  for (const auto& [k, v] : r.headers) {
    if (k == name) return v;
  }
  return std::nullopt;
}

}  // namespace

struct PartCase {
  std::string label;
  std::string range;
  int status;
  std::size_t first;
  std::size_t count;
  std::string content_range;
};
void PrintTo(const PartCase& c, std::ostream* os) { *os << c.label; }
class FilePart : public testing::TestWithParam<PartCase> {};
TEST_P(FilePart, IsAnsweredWithThoseBytesAndTheFileSize) {
  const PatternFile file(10000);
  const auto& c = GetParam();
  const SchemeResponse r = bridge::to_response(file.reply(), c.range);
  EXPECT_EQ(r.status, c.status);
  EXPECT_TRUE(r.body.empty()) << "a part travels from the descriptor, never copied";
  EXPECT_EQ(sent(r), file.bytes(c.first, c.count));
  EXPECT_EQ(header(r, "Content-Range"), c.content_range);
  EXPECT_EQ(header(r, "Access-Control-Expose-Headers"), "Content-Range");
  EXPECT_EQ(header(r, "Access-Control-Allow-Origin"), "app://localhost");
}
INSTANTIATE_TEST_SUITE_P(
    Ranges, FilePart,
    testing::Values(PartCase{"first_part", "bytes=0-4095", 206, 0, 4096, "bytes 0-4095/10000"},
                    PartCase{"middle", "bytes=4096-8191", 206, 4096, 4096, "bytes 4096-8191/10000"},
                    PartCase{"last_past_the_end_is_cut", "bytes=8192-12287", 206, 8192, 1808, "bytes 8192-9999/10000"},
                    PartCase{"to_the_end", "bytes=9990-", 206, 9990, 10, "bytes 9990-9999/10000"},
                    PartCase{"last_byte", "bytes=9999-9999", 206, 9999, 1, "bytes 9999-9999/10000"},
                    PartCase{"at_the_end", "bytes=10000-10100", 416, 0, 0, "bytes */10000"},
                    PartCase{"past_the_end", "bytes=50000-", 416, 0, 0, "bytes */10000"}),
    [](const auto& info) { return info.param.label; });

TEST(FilePart, WithoutAValidRangeTheWholeFileTravelsFromItsDescriptor) {
  const PatternFile file(100);
  for (const auto range : {std::optional<std::string_view>{}, std::optional<std::string_view>{"bytes=-10"}}) {
    const SchemeResponse r = bridge::to_response(file.reply(), range);
    EXPECT_EQ(r.status, 200);
    ASSERT_TRUE(r.file);
    EXPECT_EQ(r.file->size, 100u);
  }
}

TEST(FilePart, OtherAnswersIgnoreTheRange) {
  const SchemeResponse r = bridge::to_response(Reply::raw({0, 255, 7}), "bytes=1-1");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, (std::vector<std::uint8_t>{0, 255, 7}));
  EXPECT_EQ(bridge::to_response(Reply::error("Audios locales no disponibles"), "bytes=0-").status, 400);
}

TEST(FilePart, AnUnreadableFileIsAnsweredWithItsText) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const Fd keep(fds[1]);
  // A pipe cannot be read from an offset: the answer fails as a damaged file would.
  const SchemeResponse r = bridge::to_response(Reply::raw(FileBody{Fd(fds[0]), 10}), "bytes=0-4");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(std::string(r.body.begin(), r.body.end()), "Error leyendo el archivo: Illegal seek");
}

TEST(FilePart, ATrackIsReadInPartsThroughTheIpcScheme) {
  Fixture f;
  std::string track(9000, 'x');
  track.replace(0, 3, "ID3");
  test::write_file(f.app.library() / "cantado" / "007 - Titulo.mp3", track);
  auto part = [&f](std::string_view range) {
    std::promise<SchemeResponse> answered;
    const std::string body = R"({"hymnType":"cantado","filename":"7.mp3"})";
    const auto bytes = std::as_bytes(std::span(body));
    bridge::IpcRequest request{"POST",
                               "app://localhost",
                               "/read_hymn_audio",
                               "text/plain",
                               {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                               true,
                               range};
    bridge::serve_ipc(
        request,
        [&f](const Call& call, Responder respond) {
          dispatch(f.commands, f.config, "main", f.pool, call, std::move(respond));
        },
        [&answered](SchemeResponse r) { answered.set_value(std::move(r)); });
    return answered.get_future().get();
  };
  const SchemeResponse first = part("bytes=0-4095");
  EXPECT_EQ(first.status, 206);
  const auto head = sent(first);
  EXPECT_EQ(std::string(head.begin(), head.end()), track.substr(0, 4096));
  EXPECT_EQ(header(first, "Content-Range"), "bytes 0-4095/9000");
  const auto rest = sent(part("bytes=8192-12287"));
  EXPECT_EQ(std::string(rest.begin(), rest.end()), track.substr(8192));
  // A refusal is the command's, whatever the range.
  fs::remove(f.app.library() / "cantado" / "007 - Titulo.mp3");
  EXPECT_EQ(part("bytes=0-4095").status, 400);
}

// ---- the table ----

TEST(CommandTable, ANameIsRegisteredOnce) {
  CommandTable commands;
  commands.add<>("x", RunsOn::main_thread, {}, [] { return std::expected<int, std::string>(1); });
  EXPECT_THROW((commands.add<>("x", RunsOn::main_thread, {}, [] { return std::expected<int, std::string>(2); })),
               std::logic_error);
}

TEST(CommandTable, ArgumentsAreReadInOrderAndAThrowingCommandIsAnsweredWithItsText) {
  CommandTable commands;
  commands.add<std::string, std::string>("join", RunsOn::task_pool, {"a", "b"},
                                         [](const std::string& a, const std::string& b) {
                                           return std::expected<std::string, std::string>(a + b);
                                         });
  commands.add<>("broken", RunsOn::main_thread, {}, []() -> std::expected<int, std::string> {
    throw std::runtime_error("roto");
  });
  const ShellConfig config = default_shell_config("Orvela Zorvana");
  ThreadPool pool(1);
  auto run = [&](Call call) {
    std::promise<Reply> answered;
    dispatch(commands, config, "main", pool, call, [&answered](Reply r) { answered.set_value(std::move(r)); });
    return answered.get_future().get();
  };
  EXPECT_EQ(run({"join", {{"b", "2"}, {"a", "1"}}}).text, "\"12\"");
  EXPECT_EQ(run({"join", {{"b", 2}}}).text,
            "invalid args `a` for command `join`: command join missing required key a");
  const Reply broken = run({"broken", nlohmann::json::object()});
  EXPECT_EQ(broken.kind, Reply::Kind::Error);
  EXPECT_EQ(broken.text, "roto");
}

TEST(ReadArg, NumbersAndObjectsAreReadOrRefusedWithTheirText) {
  const auto call = [](nlohmann::json args) { return Call{"enable_companion", std::move(args), false}; };
  EXPECT_EQ(read_arg<int>(call({{"port", 8765}}), "port").value(), 8765);
  EXPECT_EQ(read_arg<int>(call({{"port", -3}}), "port").value(), -3);
  const std::vector<std::pair<nlohmann::json, std::string>> bad_ints = {
      {1.5, "floating point `1.5`"}, {"8765", "string \"8765\""}, {4294967296LL, "integer `4294967296`"}};
  for (const auto& [value, described] : bad_ints) {
    EXPECT_EQ(read_arg<int>(call({{"port", value}}), "port").error(),
              "invalid args `port` for command `enable_companion`: invalid type: " + described + ", expected i32");
  }
  const nlohmann::json message = {{"type", "state"}, {"seq", 3}};
  EXPECT_EQ(read_arg<nlohmann::json>(call({{"message", message}}), "message").value(), message);
  EXPECT_EQ(read_arg<nlohmann::json>(call({{"message", "x"}}), "message").error(),
            "invalid args `message` for command `enable_companion`: invalid type: string \"x\", expected a map");
  EXPECT_EQ(read_arg<nlohmann::json>(call(nlohmann::json::object()), "message").error(),
            "invalid args `message` for command `enable_companion`: command enable_companion missing required key "
            "message");
}
