// Two copies of the program on one library (the second started without a session bus, or by a
// second login of the same user): their installs take turns through the lock on the data folder,
// and neither removes the other's temporary files. Each copy is a child process here.

#include <array>
#include <memory>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "audio_pack/audio_pack.hpp"
#include "audio_pack/detail.hpp"
#include "support/archives.hpp"
#include "support/commands.hpp"
#include "support/fake_app.hpp"

namespace ap = orvela::audio_pack;
using namespace orvela::test;
namespace fs = std::filesystem;

namespace {

constexpr int kTracks = 1839;

// What one child's import answered: "ok", or its error text.
struct Child {
  pid_t pid = -1;
  int answer = -1;  // read end of the pipe the answer comes through
};

// Starts an import of `zip` in a child process once `start` can be read.
Child import_in_child(FakeAppHandle& app, const fs::path& zip, int start) {
  std::array<int, 2> answer{};
  if (::pipe(answer.data()) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(answer[0]);
    char go = 0;
    if (::read(start, &go, 1) != 1) ::_exit(2);
    auto r = ap::import_audio_zip(app, zip.string());
    const std::string text = r ? "ok" : error_text(r);
    if (::write(answer[1], text.data(), text.size()) < 0) ::_exit(3);
    ::_exit(0);
  }
  ::close(answer[1]);
  return {pid, answer[0]};
}

std::string wait_for(const Child& child) {
  std::string text;
  std::array<char, 512> buf{};
  for (ssize_t n; (n = ::read(child.answer, buf.data(), buf.size())) > 0;)
    text.append(buf.data(), static_cast<std::size_t>(n));
  ::close(child.answer);
  int status = 0;
  ::waitpid(child.pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child did not answer";
  return text;
}

// Every file under the library, rendition folders aside, that is no track of the pack.
std::vector<std::string> leftovers(const fs::path& library) {
  std::vector<std::string> out;
  for (const auto& p : tree(library)) {
    if (p == "cantado" || p == "instrumental" || p == "acapella") continue;
    if (!p.ends_with(".mp3")) out.push_back(p);
  }
  return out;
}

}  // namespace

TEST(TwoProcesses, ImportsAtTheSameTimeTakeTurnsAndLeaveTheLibraryWhole) {
  FakeAppHandle app;
  std::vector<Entry> entries;
  for (int i = 1; i <= kTracks / 3; ++i) {
    for (const char* rendition : {"cantado", "instrumental", "acapella"}) {
      entries.push_back({std::string("orvela-audios/") + rendition + "/" + std::to_string(i) + ".mp3",
                         std::string(4096, static_cast<char>('a' + i % 26))});
    }
  }
  const fs::path zip = write_zip(app.root() / "archives" / "orvela-audios.zip", entries);

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::array<int, 2> start{};
    ASSERT_EQ(::pipe(start.data()), 0);
    const Child first = import_in_child(app, zip, start[0]);
    const Child second = import_in_child(app, zip, start[0]);
    ::close(start[0]);
    ASSERT_EQ(::write(start[1], "go", 2), 2);  // both at once
    ::close(start[1]);
    const std::array<std::string, 2> answers = {wait_for(first), wait_for(second)};
    for (const auto& a : answers) {
      EXPECT_TRUE(a == "ok" || a == kBusy) << a;
    }
    EXPECT_TRUE(answers[0] == "ok" || answers[1] == "ok") << "one of them installs";

    const auto status = ap::resolve_active_status(app);
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(status->total_count, static_cast<std::uint64_t>(kTracks));
    EXPECT_EQ(leftovers(app.library()), std::vector<std::string>{}) << "no temporary file stays";
  }
}

// While another process holds the library, an import or a download here is refused at once and
// touches nothing; once it lets go, they run.
TEST(TwoProcesses, InstallsWaitForTheOtherProcessToLetGo) {
  FakeAppHandle app;
  fs::create_directories(app.data());
  const fs::path zip = write_zip(app.root() / "archives" / "p.zip", {{"cantado/001.mp3", "uno"}});
  std::array<int, 2> held{};
  std::array<int, 2> release{};
  ASSERT_EQ(::pipe(held.data()), 0);
  ASSERT_EQ(::pipe(release.data()), 0);
  const pid_t other = ::fork();
  if (other == 0) {
    ::close(held[0]);
    ::close(release[1]);
    const int fd = ::open(app.data().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    if (::write(held[1], "x", 1) != 1) ::_exit(1);
    char c = 0;
    (void)::read(release[0], &c, 1);  // until the test lets go, or ends
    ::_exit(0);
  }
  ::close(held[1]);
  ::close(release[0]);
  // The other process lets go when this ends, whatever the test found.
  struct LetGo {
    int fd;
    pid_t pid;
    ~LetGo() {
      ::close(fd);
      int status = 0;
      ::waitpid(pid, &status, 0);
    }
  };
  std::unique_ptr<LetGo> let_go(new LetGo{release[1], other});
  char c = 0;
  ASSERT_EQ(::read(held[0], &c, 1), 1);
  ::close(held[0]);

  auto imported = ap::import_audio_zip(app, zip.string());
  ASSERT_FALSE(imported);
  EXPECT_EQ(error_text(imported), kBusy);
  EXPECT_FALSE(fs::exists(app.library()));
  auto downloaded = ap::download_audio_pack(app, "http://127.0.0.1:9/orvela-audios.zip");
  ASSERT_FALSE(downloaded);
  EXPECT_EQ(error_text(downloaded), kBusy);
  EXPECT_FALSE(ap::AUDIO_TASK_ACTIVE.load());

  let_go.reset();
  ASSERT_TRUE(ap::import_audio_zip(app, zip.string()));
  EXPECT_EQ(read_file(app.library() / "cantado" / "001.mp3"), "uno");
}
