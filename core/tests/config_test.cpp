/*
 * Checks how the settings folder is found, read, saved, moved and tidied, by planting real files
 * in a temporary home and comparing what is on disk afterwards. The ProgramTest cases send
 * commands through the program with ok() or err(); the others call the config functions directly,
 * which lets them catch errors, fork writers or set the environment. Both ways meet in the same
 * two files, settings.json and dashboard.cfg. The environment, the file-size limit and the log
 * sink belong to the whole process, so a test that changes one must set it up before the call it
 * examines.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <csignal>
#include <future>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "config/config.h"
#include "config/folder_move.h"
#include "lib/error.h"
#include "lib/log.h"
#include "support/local_files.h"
#include "support/program_fixture.h"
#include "support/safe_writer.h"

namespace velmorant {
namespace {
namespace fs = std::filesystem;
using test::slurp;
using test::put;
using test::listing;
using test::ProgramTest;

// The first line with a usable value wins: 20 then 30 gives 20, but x then 30 gives 30. Usable
// values are brought into 1 to 10080, so 0 becomes 1 and 20000 becomes 10080. What is no unsigned
// 32-bit number counts as no value and leaves the default 15: 4294967295 still parses and is cut
// to 10080, 4294967296 does not parse. The key is matched in its exact case.
TEST(DashboardCfg, ReloadMinutesLines) {
  struct Case {
    const char* text;
    uint32_t minutes;
  } cases[] = {
      {"html_reload_minutes=+30\n", 30},
      {"  html_reload_minutes  =  45  \n", 45},
      {"html_reload_minutes=0\n", 1},
      {"html_reload_minutes=20000\n", 10080},
      {"html_reload_minutes=-5\n", 15},
      {"html_reload_minutes=15 minutes\n", 15},
      {"HTML_RELOAD_MINUTES=30\n", 15},
      {"html_reload_minutes=20\nhtml_reload_minutes=30\n", 20},
      {"html_reload_minutes=x\nhtml_reload_minutes=30\n", 30},
      {"# html_reload_minutes=30\n#\n", 15},
      {"html_reload_minutes=4294967296\n", 15},
      {"html_reload_minutes=4294967295\n", 10080},
      {"html_reload_minutes=+\n", 15},
      {"html_reload_minutes\n", 15},
      {"html_reload_minutes=7\r\n", 7},
      {"\xEF\xBB\xBFhtml_reload_minutes=30\n", 30},
      {"", 15},
  };
  for (const auto& c : cases) EXPECT_EQ(config::parse_reload_minutes(c.text), c.minutes) << c.text;
}

TEST_F(ProgramTest, MissingDashboardCfgIsWrittenWithItsDefault) {
  // Pins the length of the default text, so an edit to that text has to change this number too.
  EXPECT_EQ(std::string(config::DEFAULT_DASHBOARD_CFG).size(), 331u);
  EXPECT_EQ(ok("get_dashboard_config"), (Json{{"htmlReloadMinutes", 15}}));
  EXPECT_EQ(slurp(home.settings_dir() / "dashboard.cfg"), config::DEFAULT_DASHBOARD_CFG);
  // The first call has just written the default file; the second must see this edit, so an answer
  // kept in memory from the first call would fail here.
  put(home.settings_dir() / "dashboard.cfg", "html_reload_minutes=90\n");
  EXPECT_EQ(ok("get_dashboard_config"), (Json{{"htmlReloadMinutes", 90}}));
}

TEST_F(ProgramTest, SaveMergesTopLevelKeysSortedAndIndented) {
  fs::path file = home.settings_dir() / "settings.json";
  put(file, R"({"mode": "dark", "theme": "illetes", "system": {"appTitle": "A", "startFullscreen": true}})");
  // Only top-level keys are merged. The new "system" replaces the old one whole, so
  // startFullscreen is gone afterwards, while "mode", which the save does not name, stays. A null
  // is stored as a value and does not delete its key.
  ok("save_settings", Json{{"settings", {{"theme", "soller"}, {"system", {{"appTitle", "B"}}}, {"ticker", nullptr}}}});
  EXPECT_EQ(slurp(file),
            "{\n  \"mode\": \"dark\",\n  \"system\": {\n    \"appTitle\": \"B\"\n  },\n  \"theme\": \"soller\",\n"
            "  \"ticker\": null\n}");
  EXPECT_EQ(ok("load_settings"), Json::parse(slurp(file)));
}

// Merging needs an object on both sides. Here the stored array gives way to the saved object, and
// then that object gives way to a saved string.
TEST_F(ProgramTest, NonObjectsReplaceTheWholeDocument) {
  fs::path file = home.settings_dir() / "settings.json";
  put(file, "[1, 2]");
  ok("save_settings", Json{{"settings", {{"a", 1}}}});
  EXPECT_EQ(Json::parse(slurp(file)), (Json{{"a", 1}}));
  ok("save_settings", Json{{"settings", "text"}});
  EXPECT_EQ(slurp(file), "\"text\"");
}

TEST_F(ProgramTest, ByteOrderMarkIsReadAndNotWrittenBack) {
  fs::path file = home.settings_dir() / "settings.json";
  put(file, "\xEF\xBB\xBF{\"theme\": \"illetes\"}");
  EXPECT_EQ(ok("load_settings"), (Json{{"theme", "illetes"}}));
  ok("save_settings", Json{{"settings", {{"mode", "light"}}}});
  // One byte is enough to tell: a mark written back would put \xEF before the brace.
  EXPECT_EQ(slurp(file).substr(0, 1), "{");
}

// A file that cannot be read is kept, and the refusal of every save says why and where.
TEST_F(ProgramTest, BrokenOrUnreadableFileIsNeverOverwritten) {
  fs::path file = home.settings_dir() / "settings.json";
  // Columns count from 1 and name the byte at fault, or the place just past the end, so "{" fails
  // at column 2. In the nesting case the object is level 1 and 255 brackets reach level 256, so
  // the bracket at column 256 is the first one too deep. The texts with a NUL byte carry an
  // explicit length, because a plain literal would end at that byte.
  struct Case {
    std::string text;
    std::string reason;  // its start
  } cases[] = {
      {"{", "parse error at line 1, column 2: syntax error while parsing object key - unexpected end of input"},
      {"{\n  \"theme\": \"soller\",\n}", "parse error at line 3, column 1: syntax error while parsing object key"},
      {"{\"a\": \"\xff\"}", "stream did not contain valid UTF-8 at line 1, column 8"},
      // Places are counted after a byte-order mark, as editors show them.
      {"\xEF\xBB\xBF{\n  \"a\": \"\xC3\"}", "stream did not contain valid UTF-8 at line 2, column 9"},
      {std::string("{\"a\": 1}\0", 9), "parse error at line 1, column 9: syntax error while parsing value - NUL byte"},
      {std::string("{\"a\": 1}\0{\"b\": 2}", 17), "parse error at line 1, column 9: syntax error while parsing value - NUL byte"},
      {"{\"a\":\n" + std::string(300, '['), "parse error at line 2, column 256: syntax error while parsing value - nested deeper than 256 levels"},
      // A number beyond a double's range before the fault does not move it.
      {"{\"x\": 1E400, \"y\": -1e999,\n \"z\": }", "parse error at line 2, column 7: syntax error while parsing value"},
      {"{\"x\": 1e400,\n \"y\": 1e400e5}",
       "parse error at line 2, column 12: syntax error while parsing value - invalid number; last read: '1e400e'"},
  };
  for (const auto& c : cases) {
    put(file, c.text);
    // Loading answers an empty object for a damaged file and gives no error; the refusal comes
    // with the save, which would otherwise merge into that empty object and lose the user's text.
    EXPECT_EQ(ok("load_settings"), Json::object());
    std::string text = err("save_settings", Json{{"settings", {{"theme", "x"}}}});
    // rfind with position 0 can match only at the start, so this is a test for a prefix. The
    // reason in the table may therefore stop before the end of the parser's message.
    EXPECT_EQ(text.rfind("settings.json could not be read (" + c.reason, 0), 0u) << text;
    EXPECT_NE(text.find(") — not overwriting it. Fix or move the file; nothing has been changed."), std::string::npos);
    EXPECT_EQ(slurp(file), c.text);
  }
}

// Zero bytes are not treated as a parse error, unlike the lone "{" above: the load gives an empty
// object and the save goes through.
TEST_F(ProgramTest, EmptyFileHoldsNothingToKeepAndReadsAsNoFile) {
  fs::path file = home.settings_dir() / "settings.json";
  put(file, "");
  EXPECT_EQ(ok("load_settings"), Json::object());
  ok("save_settings", Json{{"settings", {{"theme", "soller"}}}});
  EXPECT_EQ(slurp(file), "{\n  \"theme\": \"soller\"\n}");
}

TEST_F(ProgramTest, SavedFilesArePrivate) {
  ok("save_settings", Json{{"settings", {{"widgets", {{"items", Json::array()}}}}}});
  struct stat st{};
  ASSERT_EQ(stat((home.settings_dir() / "settings.json").c_str(), &st), 0);
  // st_mode also holds the file type, so the mask leaves just the permission bits to compare.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(home.settings_dir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// The names in the settings folder that a save left beside settings.json.
std::vector<std::string> temporaries(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // With an error code, a folder that does not exist gives an empty list instead of an exception,
  // so callers may ask before anything was saved.
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".tmp") names.push_back(e.path().filename().string());
  // The order is whatever the file system gives; a caller that expects more than one name has to
  // sort.
  return names;
}

// A file-size limit makes writes fail, for root too, like a full disk.
struct FileSizeLimit {
  // SIGXFSZ would end the process by default; once it is ignored, a write past the limit fails
  // with an error the code under test can report. Only the soft limit is lowered. The hard limit
  // stays as it was, so the destructor can raise the soft one again without privileges. The limit
  // holds for the whole process, so keep the object's scope small.
  explicit FileSizeLimit(rlim_t bytes) {
    signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit tiny{bytes, old.rlim_max};
    setrlimit(RLIMIT_FSIZE, &tiny);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
  // Filled by getrlimit before the limit is lowered, and put back by the destructor.
  rlimit old{};
};

TEST_F(ProgramTest, FailedSaveLeavesThePreviousFileAndNoTemporary) {
  fs::path dir = home.settings_dir();
  fs::path file = dir / "settings.json";
  put(file, R"({"theme": "illetes"})");
  std::string text;
  {
    // The notes alone are 100000 bytes, far over 4096, so the save gets as far as writing its
    // temporary and fails there. The braces lift the limit before the checks below.
    FileSizeLimit full(4096);
    text = err("save_settings", Json{{"settings", {{"notes", std::string(100000, 'x')}}}});
  }
  // The dot after settings.json shows that the failed write was to the temporary, not to the file
  // itself.
  EXPECT_EQ(text.rfind("write " + (dir / "settings.json.").string(), 0), 0u) << text;
  EXPECT_EQ(slurp(file), R"({"theme": "illetes"})");
  EXPECT_EQ(temporaries(dir), std::vector<std::string>{});

  if (geteuid() != 0) {  // root ignores folder permissions
    // Without write permission the folder can still be entered and read, but no new name can be
    // made in it, so this save stops at "create", a step earlier than the one above. The
    // permissions are given back before anything else uses the folder.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    text = err("save_settings", Json{{"settings", {{"theme", "x"}}}});
    fs::permissions(dir, fs::perms::owner_all);
    EXPECT_EQ(text.rfind("create " + (dir / "settings.json.").string(), 0), 0u) << text;
    EXPECT_EQ(slurp(file), R"({"theme": "illetes"})");
  }
}

// Calls save_json without the program, so that the failing step can be read from the Error it
// throws. The first case fails while the temporary is being written. The second fails later, with
// the temporary complete, because a file cannot be renamed over a folder.
TEST(SettingsFile, EveryFailedStepRemovesItsTemporary) {
  test::TempHome home;
  fs::path dir = home.settings_dir();
  struct Case {
    const char* name;
    std::function<void(const fs::path& target)> arrange;
    std::string step;
  } cases[] = {
      {"disk full", [](const fs::path&) {}, "write "},
      {"a folder in the target's place",
       [](const fs::path& target) { put(target / "inside", "x"); },
       "rename to "},
  };
  for (const auto& c : cases) {
    fs::path target = dir / c.name / "settings.json";
    fs::create_directories(target.parent_path());
    c.arrange(target);
    std::string text;
    try {
      // The optional lets one case run under the limit and the other without it. It is destroyed
      // while the exception leaves the try block, so the limit is already lifted when the handler
      // runs.
      std::optional<FileSizeLimit> full;
      if (c.step == "write ") full.emplace(4096);
      config::save_json(target.string(), SortedJson{{"pad", std::string(100000, 'p')}});
    } catch (const Error& e) {
      text = e.what();
    }
    // If save_json did not throw, the text is still empty and this check fails, so a save that
    // wrongly succeeds is noticed too.
    EXPECT_EQ(text.rfind(c.step, 0), 0u) << c.name << ": " << text;
    EXPECT_EQ(temporaries(target.parent_path()), std::vector<std::string>{}) << c.name;
  }
}

TEST(SettingsFile, StartUpRemovesTemporariesOfWritersThatAreGone) {
  test::TempHome home;
  fs::path dir = home.settings_dir();
  // Gives a process number that is known to be unused. The wait matters: until the child is
  // reaped, its number still belongs to a process. The child leaves with _exit so that it runs
  // none of the test program's exit handlers.
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  auto tmp = [](pid_t pid) { return "settings.json." + std::to_string(pid) + ".tmp"; };
  // Names that must survive: process 1 is running, "x" is no process number, and the last belongs
  // to another file, although its writer is gone.
  std::vector<std::string> kept = {tmp(1), "settings.json.x.tmp", "other.json." + std::to_string(gone) + ".tmp"};
  for (const auto& name : kept) put(dir / name, "kept");
  put(dir / tmp(gone), "gone");
  // This process has not saved anything yet, so a temporary with its number can only be left from
  // an earlier process that had the same one. It has to go, although a process of that number is
  // running.
  put(dir / tmp(getpid()), "an earlier process of this number");
  put(dir / "settings.json", R"({"theme": "illetes"})");

  shell::FakeShell fake;
  Program program(fake);
  fake.run(shell::AppConfig{}, program.handlers());
  std::vector<std::string> left = temporaries(dir);
  std::sort(left.begin(), left.end());
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(left, kept);
  EXPECT_EQ(slurp(dir / "settings.json"), R"({"theme": "illetes"})");
}

TEST(SettingsFile, AlwaysParsesWhenTheWriterIsKilled) {
  test::TempHome home;
  // Puts a complete file in place before the first kill, so that even a child killed before its
  // first save finishes leaves something to parse.
  config::save_settings(Json{{"n", 0}});
  for (int round = 0; round < 20; ++round) {
    pid_t child = fork();
    if (child == 0) {
      // The child never leaves this loop, so it cannot go on into the rest of the test; only the
      // kill ends it. The long padding makes each save last longer, which makes a kill in the
      // middle of one more likely.
      for (int n = 1;; ++n) config::save_settings(Json{{"n", n}, {"pad", std::string(200000, 'p')}});
    }
    // The wait grows from 5 ms in round 0 to 62 ms in round 19, so the kills fall at different
    // points of a save.
    usleep(5000 + 3000 * round);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // Throws for a file that cannot be read or parsed, which fails the test; load_settings would
    // hide that behind an empty object.
    Json doc = config::load_json_checked((home.settings_dir() / "settings.json").string());
    EXPECT_TRUE(doc.contains("n")) << "round " << round;
  }
  // The killed writers' temporaries go at the next start.
  config::remove_stale_temporaries();
  EXPECT_EQ(temporaries(home.settings_dir()), std::vector<std::string>{});
}

TEST_F(ProgramTest, StaleTemporaryLinkIsNotFollowed) {
  fs::path dir = home.settings_dir();
  fs::create_directories(dir);
  fs::path victim = home.path() / "victim";
  put(victim, "keep");
  // The link stands under a temporary's name with this process's own number. A save that opened
  // such a name and wrote through it would change the victim; the save must succeed all the same
  // and leave the victim's text alone.
  fs::create_symlink(victim, dir / ("settings.json." + std::to_string(getpid()) + ".tmp"));
  // And the very name the save creates first.
  fs::create_symlink(victim, test::next_temporary(dir / "settings.json"));
  ok("save_settings", Json{{"settings", {{"a", 1}}}});
  EXPECT_EQ(slurp(victim), "keep");
  EXPECT_EQ(Json::parse(slurp(dir / "settings.json")), (Json{{"a", 1}}));
}

// settings.json and dashboard.cfg are read only as regular files of a bounded size: a pipe in
// their place is not waited on (the commands run on the main thread), a device is not read, and
// a file over the limit is refused before it is read whole.
TEST(SettingsFile, OnlyARegularFileOfBoundedSizeIsRead) {
  test::TempHome home;
  fs::path dir = home.settings_dir();
  fs::create_directories(dir);
  const std::string cfg = "html_reload_minutes=30\n";
  struct Case {
    const char* what;
    std::function<void(const fs::path& at, const std::string& content)> plant;
    std::string reason;
  } cases[] = {
      {"a pipe", [](const fs::path& at, const std::string&) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); },
       "not a regular file"},
      {"a link to a device", [](const fs::path& at, const std::string&) { fs::create_symlink("/dev/null", at); },
       "not a regular file"},
      {"a folder", [](const fs::path& at, const std::string&) { fs::create_directories(at); }, "not a regular file"},
      {"one byte over the limit",
       [](const fs::path& at, const std::string& content) {
         // Fills up to exactly one byte over the limit. Spaces after the content leave both the
         // JSON and the cfg line valid, so size is the only ground for refusing them.
         put(at, content + std::string(config::SETTINGS_LIMIT + 1 - content.size(), ' '));
       },
       "larger than 64 MiB"},
  };
  for (const auto& c : cases) {
    fs::path settings = dir / "settings.json", dashboard = dir / "dashboard.cfg";
    c.plant(settings, "{}");
    c.plant(dashboard, cfg);
    // Runs on another thread so that a read that blocks on the pipe shows up as a timeout here and
    // does not hang the whole test program.
    auto reading = std::async(std::launch::async, [&] {
      std::string reason;
      try {
        config::load_json_checked(settings.string());
      } catch (const Error& e) {
        reason = e.what();
      }
      return std::make_pair(reason, config::load_html_reload_minutes());
    });
    if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << c.what << ": the read waits";
      // The future from std::async waits for its thread when it is destroyed, so the reader has to
      // be freed before the test can go on. Opening a pipe for writing without blocking works only
      // while a reader has it open; closing it again then gives that reader the end of the file.
      do {  // a writer that comes and goes ends each wait
        for (const auto& at : {settings, dashboard}) {
          int fd = ::open(at.c_str(), O_WRONLY | O_NONBLOCK);
          if (fd >= 0) ::close(fd);
        }
      } while (reading.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready);
    }
    auto [reason, minutes] = reading.get();
    EXPECT_EQ(reason, c.reason) << c.what;
    // An unreadable dashboard.cfg gives the default and no error. The oversized one says 30, so
    // the default shows that its content was not used.
    EXPECT_EQ(minutes, config::DEFAULT_RELOAD_MINUTES) << c.what;
    fs::remove_all(settings);
    fs::remove_all(dashboard);
  }
  // The largest file allowed is read.
  put(dir / "settings.json", "{}" + std::string(config::SETTINGS_LIMIT - 2, ' '));
  EXPECT_EQ(config::load_json_checked((dir / "settings.json").string()), SortedJson::object());
  // dashboard.cfg has a smaller limit of its own.
  for (auto [size, minutes] : {std::pair{config::DASHBOARD_CFG_LIMIT, 30u}, {config::DASHBOARD_CFG_LIMIT + 1, 15u}}) {
    // The padding comes after the line's end, so the value line is the same both times and only
    // the size decides: at the limit 30 is read, one byte more gives the default 15.
    put(dir / "dashboard.cfg", cfg + std::string(size - cfg.size(), ' '));
    EXPECT_EQ(config::load_html_reload_minutes(), minutes) << size << " bytes";
  }
}

// Numbers in sections a save does not touch are written back as they were written, also those a
// double cannot hold; the page reads them as the library does.
TEST_F(ProgramTest, NumbersKeepTheirTextThroughASave) {
  fs::path file = home.settings_dir() / "settings.json";
  const std::vector<std::string> numbers = {
      "123456789012345678901234567890", "-9223372036854775809", "18446744073709551616", "1e-400",
      "-1E5", "2.50", "0.1", "-0.0", "1.5e300", "42", "-7", "18446744073709551615", "3.141592653589793238462643",
      // Beyond a double's range: the library refuses to read them; the page is given null.
      "1E400", "-1.7976931348623157e309", "1" + std::string(400, '0'), "1e+99999999999999999999"};
  // Goes by position: the last four entries are the ones beyond a double's range. A new number
  // within the range must be added before them, or this count has to change.
  auto beyond = [&](const std::string& n) { return std::find(numbers.end() - 4, numbers.end(), n) != numbers.end(); };
  std::string listed, expected_list;
  // Builds the same list twice: on one line as it is planted, and one number to a line with four
  // spaces, as the save indents an array inside a top-level key.
  for (const auto& n : numbers) {
    listed += (listed.empty() ? "" : ", ") + n;
    expected_list += std::string(expected_list.empty() ? "" : ",\n") + "    " + n;
  }
  put(file, "{\"kept\": [" + listed + "], \"one\": {\"big\": " + numbers[0] + "}}");
  // Names neither "kept" nor "one", so both sections pass through the merge untouched and must
  // come out digit for digit.
  ok("save_settings", Json{{"settings", {{"theme", "soller"}, {"ratio", 0.25}}}});
  EXPECT_EQ(slurp(file), "{\n  \"kept\": [\n" + expected_list + "\n  ],\n  \"one\": {\n    \"big\": " + numbers[0] +
                             "\n  },\n  \"ratio\": 0.25,\n  \"theme\": \"soller\"\n}");
  Json loaded = ok("load_settings");
  for (size_t i = 0; i < numbers.size(); ++i)
    EXPECT_EQ(loaded["kept"][i], beyond(numbers[i]) ? Json(nullptr) : Json::parse(numbers[i])) << numbers[i];
  // Thirty digits do not fit a 64-bit integer, so the page gets this number as a double, although
  // the file keeps all its digits.
  EXPECT_TRUE(loaded["one"]["big"].is_number_float());
}

// A settings.json that is a link stays one, the file it leads to takes the save; a file keeps its
// permission bits.
TEST_F(ProgramTest, ALinkedOrReadOnlySettingsFileStaysSo) {
  fs::path dir = home.settings_dir(), file = dir / "settings.json";
  fs::path elsewhere = home.path() / "elsewhere";
  // Each arrange step lays the links and returns the file at their end, which need not exist yet;
  // the loop then writes it and sets its mode.
  struct Case {
    const char* what;
    std::function<fs::path()> arrange;  // the file that must take the save
    fs::perms mode;
  } cases[] = {
      {"a link to a file elsewhere",
       [&] {
         fs::create_symlink(elsewhere / "real.json", file);
         return elsewhere / "real.json";
       },
       fs::perms(0600)},
      {"a chain of relative links",
       [&] {
         fs::create_symlink("hop.json", file);
         fs::create_symlink(fs::relative(elsewhere, dir) / "chained.json", dir / "hop.json");
         return elsewhere / "chained.json";
       },
       fs::perms(0600)},
      // Each link is read from its own folder.
      {"a chain of relative links in different folders",
       [&] {
         fs::create_directories(elsewhere / "a");
         fs::create_directories(elsewhere / "b");
         fs::create_symlink(fs::relative(elsewhere, dir) / "a" / "hop.json", file);
         // Read from elsewhere/a, where this link stands, the text leads to elsewhere/b/real.json.
         // Read from the settings folder it would lead somewhere else, so the save has to resolve
         // each hop from that link's own folder.
         fs::create_symlink("../b/real.json", elsewhere / "a" / "hop.json");
         return elsewhere / "b" / "real.json";
       },
       fs::perms(0600)},
      {"a read-only file", [&] { return file; }, fs::perms(0444)},
      {"a file shared with the group", [&] { return file; }, fs::perms(0640)},
  };
  for (const auto& c : cases) {
    fs::create_directories(dir);
    fs::create_directories(elsewhere);
    fs::path real = c.arrange();
    put(real, R"({"mode": "dark"})");
    // The mode is set after the content is written, since a file with mode 0444 could not be
    // written by an ordinary user. For the same reason the save cannot simply open that file and
    // write to it.
    fs::permissions(real, c.mode);
    fs::file_status link_before = fs::symlink_status(file);
    ok("save_settings", Json{{"settings", {{"mode", "light"}}}});
    EXPECT_EQ(slurp(real), "{\n  \"mode\": \"light\"\n}") << c.what;
    // symlink_status looks at the link itself and status at the file it leads to: the first shows
    // that the link was not replaced by a plain file, the second that the real file kept its mode.
    EXPECT_EQ(fs::symlink_status(file).type(), link_before.type()) << c.what;
    EXPECT_EQ(fs::status(real).permissions(), c.mode) << c.what;
    EXPECT_EQ(ok("load_settings"), (Json{{"mode", "light"}})) << c.what;
    EXPECT_EQ(temporaries(dir), std::vector<std::string>{}) << c.what;
    fs::remove_all(dir);
    fs::remove_all(elsewhere);
  }
}

TEST_F(ProgramTest, NoSettingsAreSavedThatCouldNotBeReadAgain) {
  fs::path file = home.settings_dir() / "settings.json";
  put(file, R"({"theme": "illetes"})");
  // The notes fill the limit by themselves, so the key, quotes and braces around them put the text
  // over it.
  EXPECT_EQ(err("save_settings", Json{{"settings", {{"notes", std::string(config::SETTINGS_LIMIT, 'x')}}}}),
            "settings larger than 64 MiB — not saved; nothing has been changed.");
  // EXPECT_EQ would print the file's text when it fails, and that could be many megabytes.
  EXPECT_TRUE(slurp(file) == R"({"theme": "illetes"})");
}

// The settings folder is where the XDG base directories put a user's settings; an
// XDG_CONFIG_HOME that is not an absolute path is not used.
TEST(ConfigDir, FollowsTheXdgBaseDirectories) {
  test::TempHome home;
  const std::string below = "/Brenquista/Velmorant/Dashboard", usual = home.path().string() + "/.config" + below;
  struct Case {
    std::optional<std::string> config_home;
    std::string dir;
  } cases[] = {
      {"/srv/conf", "/srv/conf" + below},
      {std::nullopt, usual},
      {"", usual},
      {"relative/conf", usual},
      {"/not\xff" "text", usual},
  };
  for (const auto& c : cases) {
    // Unset and set to an empty string are separate cases here; both must lead to .config in the
    // home folder.
    if (c.config_home) setenv("XDG_CONFIG_HOME", c.config_home->c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(config::config_dir(), c.dir) << c.config_home.value_or("(unset)");
    EXPECT_EQ(config::settings_path(), c.dir + "/settings.json");
  }
  EXPECT_EQ(config::old_config_dir(), home.path().string() + "/Library/Application Support" + below);
}

TEST(ConfigDir, UnsetHomeFallsBackToTheUserDatabase) {
  test::TempHome home;
  unsetenv("HOME");
  unsetenv("XDG_CONFIG_HOME");
  std::string dir = config::config_dir();
  EXPECT_NE(dir.find("/.config/Brenquista/Velmorant/Dashboard"), std::string::npos) << dir;
  // A home folder of "/" joined plainly to "/.config" would give "//.config". The real home folder
  // of whoever runs the test is not known, so only the end of the path and this joint are checked.
  EXPECT_EQ(dir.find("//"), std::string::npos) << dir;
}

// The folder where earlier versions kept the settings is moved to the settings folder at start,
// and nothing it holds is lost, whatever stands where.
class FolderMove : public ::testing::Test {
 protected:
  FolderMove() {
    log::set_sink([this](log::Level, const std::string& target, const std::string& line) {
      if (target == config::TARGET) logged += line + "\n";
    });
  }
  // The sink holds a pointer to this object, so it is taken out here, before the members it writes
  // to are destroyed.
  ~FolderMove() override { log::set_sink({}); }

  // Must stay declared before old_dir and new_dir, which are built from it; members are
  // initialised in the order of declaration.
  test::TempHome home;
  const fs::path old_dir = home.path() / "Library" / "Application Support" / "Brenquista" / "Velmorant" / "Dashboard";
  const fs::path new_dir = home.settings_dir();
  std::string logged;
};

// Looks at the name itself without following a link, so a link that leads nowhere counts as being
// there; fs::exists on the path would say no.
bool there(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

TEST_F(FolderMove, TheOldFolderMovesOnceAndKeepsWhatItHolds) {
  const std::string settings = R"({"theme": "soller"})";
  const fs::path dotfiles = home.path() / "dotfiles";
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::optional<std::string> settings_there;  // what settings.json in the new folder reads
    bool old_left;                              // something still stands at the old place
    std::string log;                            // a line logged (empty: none)
    std::function<void()> check = [] {};
  } cases[] = {
      {"nothing at the old place", [] {}, std::nullopt, false, ""},
      {"a folder, the new one's parents missing",
       [&] {
         put(old_dir / "settings.json", settings);
         put(old_dir / "dashboard.cfg", "html_reload_minutes=30\n");
         put(old_dir / "backup" / "old.json", "{}");
       },
       settings, false, "settings folder: moved " + old_dir.string() + " to " + new_dir.string(),
       [&] {
         EXPECT_EQ(slurp(new_dir / "dashboard.cfg"), "html_reload_minutes=30\n");
         EXPECT_EQ(slurp(new_dir / "backup" / "old.json"), "{}");
         EXPECT_EQ(config::load_html_reload_minutes(), 30u);
         // The folders that only held it are gone with it.
         EXPECT_FALSE(there(home.path() / "Library"));
       }},
      {"a folder beside other things in Library",
       [&] {
         put(old_dir / "settings.json", settings);
         put(home.path() / "Library" / "kept.txt", "mine");
       },
       settings, false, "moved",
       [&] {
         EXPECT_EQ(slurp(home.path() / "Library" / "kept.txt"), "mine");
         EXPECT_FALSE(there(home.path() / "Library" / "Application Support"));
       }},
      {"a folder at both places",
       [&] {
         put(old_dir / "settings.json", settings);
         put(new_dir / "settings.json", R"({"theme": "illetes"})");
       },
       R"({"theme": "illetes"})", true,
       "settings folder: " + new_dir.string() + " is used; " + old_dir.string() +
           ", where earlier versions kept it, is left as it is",
       [&] { EXPECT_EQ(slurp(old_dir / "settings.json"), settings); }},
      {"a file at the old place", [&] { put(old_dir, settings); }, std::nullopt, true, "is not a folder; left as it is"},
      {"a link to nothing at the old place, where the new folder would be",
       [&] {
         // The link at the old place leads to where the new folder would be, and nothing is there.
         // Moved as it is, it would become a link to itself, so it has to stay.
         fs::create_directories(old_dir.parent_path());
         fs::create_symlink(new_dir, old_dir);
       },
       std::nullopt, true, "is not a folder; left as it is",
       [&] { EXPECT_FALSE(there(new_dir)); }},
      {"a relative link to a folder elsewhere",
       [&] {
         put(dotfiles / "dash" / "settings.json", settings);
         fs::create_directories(old_dir.parent_path());
         // Four steps up from the old folder's parent reach the home folder. The new parent,
         // .config/Brenquista/Velmorant, is only three levels below it, so the same text there
         // would lead outside the home folder: the move has to adjust the link.
         fs::create_symlink("../../../../dotfiles/dash", old_dir);
       },
       settings, false, "moved",
       [&] {
         EXPECT_TRUE(fs::is_symlink(new_dir));
         EXPECT_TRUE(fs::equivalent(new_dir, dotfiles / "dash"));
       }},
      // As a dotfile manager links the files: the link goes on leading to its file.
      {"settings.json a relative link out of the folder",
       [&] {
         put(dotfiles / "settings.json", settings);
         fs::create_directories(old_dir);
         // Five steps up here, since the link is inside the folder; from the new folder four lead
         // to the home folder. The link's text has to change for it to reach the same file.
         fs::create_symlink("../../../../../dotfiles/settings.json", old_dir / "settings.json");
       },
       settings, false, "moved",
       [&] {
         EXPECT_TRUE(fs::is_symlink(new_dir / "settings.json"));
         EXPECT_TRUE(fs::equivalent(new_dir / "settings.json", dotfiles / "settings.json"));
       }},
      {"settings.json a relative link inside the folder",
       [&] {
         put(old_dir / "backup" / "s.json", settings);
         fs::create_symlink("backup/s.json", old_dir / "settings.json");
       },
       settings, false, "moved",
       [&] { EXPECT_EQ(fs::read_symlink(new_dir / "settings.json"), "backup/s.json"); }},
      {"settings.json a relative link out of the folder and back into it",
       [&] {
         put(old_dir / "real.json", settings);
         // Four steps up reach Library, and the path then comes back down to real.json beside the
         // link. That route ends with the move, so the link must lead to real.json in its new
         // place.
         fs::create_symlink("../../../../Application Support/Brenquista/Velmorant/Dashboard/real.json",
                            old_dir / "settings.json");
       },
       settings, false, "moved",
       [&] { EXPECT_TRUE(fs::equivalent(new_dir / "settings.json", new_dir / "real.json")); }},
      {"XDG_CONFIG_HOME naming the old place's folder",
       [&] {
         // Makes the settings folder and the old folder one and the same path, so there is nothing
         // to move and nothing to log.
         setenv("XDG_CONFIG_HOME", (home.path() / "Library" / "Application Support").c_str(), 1);
         put(old_dir / "settings.json", settings);
       },
       settings, true, ""},
      {"the new folder a link to the old one",
       [&] {
         put(old_dir / "settings.json", settings);
         fs::create_directories(new_dir.parent_path());
         fs::create_symlink(old_dir, new_dir);
       },
       settings, true, ""},
  };
  for (const auto& c : cases) {
    c.arrange();
    config::move_old_folder();
    // Asks for the path now instead of using new_dir, because a case may have changed
    // XDG_CONFIG_HOME.
    if (c.settings_there) EXPECT_EQ(slurp(fs::path(config::settings_path())), *c.settings_there) << c.what;
    else EXPECT_FALSE(there(config::settings_path())) << c.what;
    EXPECT_EQ(there(old_dir), c.old_left) << c.what;
    if (c.log.empty()) EXPECT_EQ(logged, "") << c.what;
    else EXPECT_NE(logged.find(c.log), std::string::npos) << c.what << ": " << logged;
    c.check();
    // Once moved, a later start finds nothing to move.
    logged.clear();
    config::move_old_folder();
    // Only for cases that leave nothing at the old place: where something still stands there, the
    // second run may log the same line again.
    if (!c.old_left) EXPECT_EQ(logged, "") << c.what;
    // Undoes the case that points XDG_CONFIG_HOME elsewhere; together with the removal below, each
    // case starts from an empty home.
    setenv("XDG_CONFIG_HOME", (home.path() / ".config").c_str(), 1);
    for (const auto& p : {home.path() / "Library", home.path() / ".config", dotfiles}) fs::remove_all(p);
    logged.clear();
  }
}

// Onto another file system the folder is copied whole, put in place and then removed; a copy
// that fails leaves it where it is.
TEST_F(FolderMove, AcrossFileSystemsTheFolderIsCopied) {
  const fs::path other = "/dev/shm";
  struct stat a{}, b{};
  // A rename works only within one file system, so the copy is reached only if the two device
  // numbers differ; otherwise the test is skipped.
  if (::stat(other.c_str(), &b) != 0 || ::stat(home.path().c_str(), &a) != 0 || a.st_dev == b.st_dev)
    GTEST_SKIP() << other << " is not another file system here";
  char tmpl[] = "/dev/shm/velmorant-config-XXXXXX";
  const fs::path config_home = mkdtemp(tmpl);
  setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
  const fs::path to = config_home / "Brenquista" / "Velmorant" / "Dashboard";

  put(old_dir / "settings.json", R"({"theme": "soller"})");
  fs::permissions(old_dir / "settings.json", fs::perms(0640));
  fs::create_symlink("../../../../../dotfiles/elsewhere.json", old_dir / "link.json");
  // A pipe cannot be copied: the folder stays, and no half copy is left.
  ASSERT_EQ(mkfifo((old_dir / "pipe").c_str(), 0600), 0);
  config::move_old_folder();
  EXPECT_EQ(slurp(old_dir / "settings.json"), R"({"theme": "soller"})");
  EXPECT_FALSE(there(to));
  EXPECT_EQ(listing(to.parent_path()), "");
  EXPECT_NE(logged.find("settings folder: moving " + old_dir.string() + " to " + to.string() + ": "), std::string::npos) << logged;

  // With the pipe gone the same call must succeed, which shows that a failed attempt does not
  // stand in the way of the next start.
  fs::remove(old_dir / "pipe");
  logged.clear();
  config::move_old_folder();
  EXPECT_NE(logged.find("settings folder: moved"), std::string::npos) << logged;
  EXPECT_EQ(slurp(to / "settings.json"), R"({"theme": "soller"})");
  EXPECT_EQ(fs::status(to / "settings.json").permissions(), fs::perms(0640));
  // The relative link has become an absolute one to the same place, although no file exists there:
  // a link is copied as a link, and its target need not be present.
  EXPECT_EQ(fs::read_symlink(to / "link.json"), home.path() / "dotfiles" / "elsewhere.json");
  EXPECT_FALSE(there(old_dir));
  EXPECT_FALSE(there(home.path() / "Library"));
  // This folder is in /dev/shm, outside the temporary home, so the test removes it itself.
  fs::remove_all(config_home);
}

}  // namespace
}  // namespace velmorant
