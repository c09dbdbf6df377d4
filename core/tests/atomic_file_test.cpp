// The safe writer as its callers see it, where the folder a file is replaced in misbehaves.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "config/config.h"
#include "lib/atomic_file.h"
#include "lib/error.h"
#include "lib/log.h"
#include "notes/notes.h"
#include "support/local_files.h"
#include "support/temp_home.h"

namespace velmorant {
namespace {
namespace fs = std::filesystem;
using test::put;
using test::slurp;

constexpr uid_t NOBODY = 65534;

// Runs the body in a child process of another user than root (root may open any folder), and
// answers what the body answered: "" for success, else its text.
std::string as_plain_user(const std::function<std::string()>& body) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "no pipe";
  pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    std::string answer;
    if (::geteuid() == 0 && (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0)) {
      answer = "could not become nobody";
    } else {
      try {
        answer = body();
      } catch (const std::exception& e) {
        answer = std::string("threw: ") + e.what();
      }
    }
    if (answer.empty()) answer = "ok";
    (void)!::write(pipe_fds[1], answer.data(), answer.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  ::close(pipe_fds[0]);
  ::waitpid(child, nullptr, 0);
  return got == "ok" ? "" : got;
}

// A folder in which files can be created and renamed but that cannot be opened for reading, so
// that its sync after the rename fails (EACCES): the target is replaced all the same, and a save
// that replaced it reports success, with a warning in the log.
TEST(SafeWriter, AFolderThatCannotBeSyncedAfterTheRenameIsNoFailedSave) {
  test::TempHome home;
  fs::permissions(home.path(), fs::perms(0711));
  fs::path box = home.path() / "box";
  fs::create_directories(box);
  if (::geteuid() == 0) ASSERT_EQ(::chown(box.c_str(), NOBODY, NOBODY), 0);
  put(box / "notes.html", "<p>old</p>");
  put(box / "settings.json", R"({"theme": "illetes"})");
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown((box / "notes.html").c_str(), NOBODY, NOBODY), 0);
    ASSERT_EQ(::chown((box / "settings.json").c_str(), NOBODY, NOBODY), 0);
  }
  fs::permissions(box, fs::perms(0300));

  struct Case {
    const char* what;
    std::function<void()> save;
    fs::path file;
    std::string saved;
  } cases[] = {
      {"notes",
       [&] { notes::notes_write((box / "notes.html").string(), "<p>new</p>", notes::text_digest("<p>old</p>")); },
       box / "notes.html", "<p>new</p>"},
      {"settings", [&] { config::save_json((box / "settings.json").string(), SortedJson{{"theme", "soller"}}); },
       box / "settings.json", "{\n  \"theme\": \"soller\"\n}"},
  };
  for (const auto& c : cases) {
    std::string answer = as_plain_user([&] {
      std::string warnings;
      log::set_sink([&](log::Level level, const std::string& target, const std::string& message) {
        if (level == log::Level::Warn && target == atomic_file::TARGET) warnings += message;
      });
      try {
        c.save();
      } catch (const Error& e) {
        return std::string("failed: ") + e.what();
      }
      std::string expected = "replaced " + c.file.string() + ", but sync " + box.string() + ": Permission denied (os error 13)";
      return warnings.rfind(expected, 0) == 0 ? std::string() : "logged: " + warnings;
    });
    EXPECT_EQ(answer, "") << c.what;
    fs::permissions(box, fs::perms(0700));
    EXPECT_EQ(slurp(c.file), c.saved) << c.what;
    EXPECT_EQ(test::listing(box), "notes.html settings.json") << c.what;
    fs::permissions(box, fs::perms(0300));
  }
  fs::permissions(box, fs::perms(0700));
}

}  // namespace
}  // namespace velmorant
