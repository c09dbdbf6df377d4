#include <gtest/gtest.h>
#include <dirent.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "files/files.h"
#include "lib/poison_lock.h"
#include "support/local_files.h"
#include "support/program_fixture.h"
#include "support/threads.h"

namespace velmorant {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::put;

constexpr size_t MiB = 1024 * 1024;
const std::string TYPE_LISTS =
    " is not a file type this widget can show — text (txt, log, md, markdown, csv, tsv, json, xml, yaml, yml, ini, "
    "cfg, conf, nfo) or a picture (png, jpg, jpeg, gif, webp, bmp, svg)";

size_t thread_count() { return test::thread_names().size(); }

class FilesTest : public test::ProgramTest {
 protected:
  fs::path dir = home.path() / "files";
  FilesTest() { fs::create_directories(dir); }
  std::string at(const std::string& name) const { return (dir / name).string(); }
  Json read(const std::string& path) { return ok("file_read", Json{{"path", path}}); }
  std::string read_err(const std::string& path) { return err("file_read", Json{{"path", path}}); }
  void watch(const std::string& id, const std::string& path) { ok("file_watch", Json{{"id", id}, {"path", path}}); }

  // The file://changed notices, with the time the page would see each.
  struct Notice {
    std::string id;
    Clock::time_point at;
  };
  std::vector<Notice> notices;
  size_t seen = 0;
  void collect() {
    fake.pump();
    auto events = fake.events();
    for (; seen < events.size(); ++seen)
      if (events[seen].first == "file://changed") notices.push_back({events[seen].second.get<std::string>(), Clock::now()});
  }
  // Collects notices until none came for `quiet`.
  void settle(std::chrono::milliseconds quiet = 900ms) {
    auto last = Clock::now();
    while (Clock::now() - last < quiet) {
      size_t before = notices.size();
      collect();
      if (notices.size() != before) last = Clock::now();
      std::this_thread::sleep_for(5ms);
    }
  }
  size_t count(const std::string& id) {
    return std::count_if(notices.begin(), notices.end(), [&](const Notice& n) { return n.id == id; });
  }
  // Runs the shell script in the folder while collecting notices, so that each is timed as the
  // page would see it.
  void sh(const std::string& script) {
    auto run = std::async(std::launch::async, [&] { return std::system(("cd '" + dir.string() + "' && " + script).c_str()); });
    while (run.wait_for(2ms) != std::future_status::ready) collect();
    ASSERT_EQ(run.get(), 0) << script;
  }
};

TEST(FilesPath, Validation) {
  struct Case {
    std::string input;
    std::string answer;  // "text", "image <mime>" or the error text
  } cases[] = {
      {"/Users/a/Report.CSV", "text"},
      {"  /Users/a/photo.JPEG ", "image image/jpeg"},
      {"/Users/a/drawing.svg", "image image/svg+xml"},
      {"/Users/a/archive.zip", "\"zip\"" + TYPE_LISTS},
      {"/Users/a/ARCHIVE.ZIP", "\"zip\"" + TYPE_LISTS},
      {"/Users/a/README", "\"\"" + TYPE_LISTS},
      {"/Users/a/.txt", "\"\"" + TYPE_LISTS},
      {"/Users/a/x.a\"b\\c", "\"a\\\"b\\\\c\"" + TYPE_LISTS},
      {"/Users/a/x.t\x01xt", "\"t\\u{1}xt\"" + TYPE_LISTS},
      {"/Users/a/x.\xFF", "\"\"" + TYPE_LISTS},
      {"", "no file selected"},
      {"\t", "no file selected"},
      {"Users/a/b.txt", "the file must be given as an absolute path"},
      {"/Users/../b.txt", "the file path must not contain '..'"},
  };
  for (const auto& c : cases) {
    std::string got;
    try {
      auto v = files::validated_path(c.input);
      got = v.picture ? "image " + v.mime : "text";
      EXPECT_EQ(v.path, std::string(text::trim(c.input)));
    } catch (const Error& e) {
      got = e.what();
    }
    EXPECT_EQ(got, c.answer) << c.input;
  }
  for (const auto& t : files::TEXT_TYPES) EXPECT_FALSE(files::validated_path(std::string("/a.") + t.extension).picture);
  for (const auto& t : files::PICTURE_TYPES) EXPECT_EQ(files::validated_path(std::string("/a.") + t.extension).mime, t.mime);
}

TEST_F(FilesTest, Reading) {
  put(dir / "exact.txt", std::string(8 * MiB, 'a'));
  EXPECT_EQ(read(at("exact.txt"))["bytes"], 8 * MiB);
  put(dir / "over.log", std::string(8 * MiB + 1, 'a'));
  EXPECT_EQ(read_err(at("over.log")), at("over.log") + " is 8 MB — too large to show in a panel");

  put(dir / "bom.md", "\xEF\xBB\xBF# Title");
  EXPECT_EQ(read(at("bom.md")), (Json{{"kind", "text"}, {"name", "bom.md"}, {"text", "# Title"}, {"dataUrl", ""}, {"bytes", 10}}));
  put(dir / "latin1.txt", "caf\xE9");
  EXPECT_EQ(read(at("latin1.txt"))["text"], "caf\uFFFD");
  EXPECT_EQ(read(at("latin1.txt"))["bytes"], 4);

  // A 1 × 1 PNG, answered as a data address with padded Base64.
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89", 33);
  put(dir / "dot.PNG", png);
  EXPECT_EQ(read(at("dot.PNG")),
            (Json{{"kind", "image"}, {"name", "dot.PNG"}, {"text", ""},
                  {"dataUrl", "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJ"}, {"bytes", 33}}));
  put(dir / "two.gif", "ab");
  EXPECT_EQ(read(at("two.gif"))["dataUrl"], "data:image/gif;base64,YWI=");
}

// The size is checked before the read, but the read itself stops one byte past the limit: a file
// that grows meanwhile is refused, never answered larger than the limit.
TEST_F(FilesTest, FileGrowingDuringReadsNeverComesBackLargerThanTheLimit) {
  fs::path file = dir / "grow.log";
  put(file, std::string(8 * MiB - 4096, 'a'));
  std::atomic<bool> done{false};
  std::thread writer([&] {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    for (int i = 0; i < 4000 && !done; ++i) out.write(std::string(1024, 'b').data(), 1024).flush();
    done = true;
  });
  size_t refused = 0;
  auto read_once = [&] {
    try {
      EXPECT_LE(files::file_read(file.string()).bytes, 8 * MiB);
    } catch (const Error& e) {
      // The size is read while the file grows: 8 MB or more.
      const std::string text = e.what(), head = file.string() + " is ", tail = " MB — too large to show in a panel";
      bool framed = text.size() > head.size() + tail.size() && text.rfind(head, 0) == 0 &&
                    text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
      std::string mb = framed ? text.substr(head.size(), text.size() - head.size() - tail.size()) : "";
      bool whole = framed && mb.find_first_not_of("0123456789") == std::string::npos;
      EXPECT_TRUE(whole && std::stoul(mb) >= 8) << text;
      ++refused;
    }
  };
  while (!done) read_once();
  writer.join();
  // On a busy machine the writer may be done before the reads began: the file is over the limit.
  read_once();
  EXPECT_GT(refused, 0u);
}

TEST_F(FilesTest, ReadFailures) {
  EXPECT_EQ(read_err(at("missing.txt")), "cannot read " + at("missing.txt") + ": No such file or directory (os error 2)");
  fs::create_directories(dir / "folder.txt");
  EXPECT_EQ(read_err(at("folder.txt")), at("folder.txt") + " is not a file");
  fs::create_symlink("loop-b.txt", dir / "loop-a.txt");
  fs::create_symlink("loop-a.txt", dir / "loop-b.txt");
  EXPECT_EQ(read_err(at("loop-a.txt")), "cannot read " + at("loop-a.txt") + ": Too many levels of symbolic links (os error 40)");
  put(dir / "plain.txt", "x");
  EXPECT_EQ(read_err(at("plain.txt/a.txt")), "cannot read " + at("plain.txt/a.txt") + ": Not a directory (os error 20)");
  EXPECT_EQ(read_err(at("a.zip")), "\"zip\"" + TYPE_LISTS);
  EXPECT_EQ(err("file_read"), "invalid args `path` for command `file_read`: command file_read missing required key path");
}

// The system reads a path only up to its first NUL byte, after every rule was checked on the
// whole text: every command that takes a path refuses one holding a NUL, and opens nothing.
TEST_F(FilesTest, PathsHoldingANulByteAreRefused) {
  put(dir / "secret", "secret");
  const std::string cut = at("secret") + std::string("\0.txt", 5);
  fake.dialog_answers = {cut};
  struct Case {
    const char* command;
    Json args;
  } cases[] = {
      {"file_read", {{"path", cut}}},
      {"file_read", {{"path", std::string("\0", 1) + at("secret.txt")}}},
      {"file_watch", {{"id", "w1"}, {"path", cut}}},
      {"file_pick", Json::object()},
  };
  size_t base = thread_count();
  for (const auto& c : cases)
    EXPECT_EQ(err(c.command, c.args), "the file path must not contain a NUL byte") << c.command << " " << c.args.dump();
  EXPECT_EQ(thread_count(), base);  // no watch was started
}

TEST_F(FilesTest, Picker) {
  using Answer = std::pair<bool, Json>;
  fake.dialog_answers = {std::nullopt, at("Shot.Jpg"), at("a.zip"), "smb://server/a.txt"};
  EXPECT_EQ(fake.invoke("file_pick", Json::object()), Answer(true, nullptr));
  EXPECT_EQ(fake.invoke("file_pick", Json::object()), Answer(true, at("Shot.Jpg")));
  EXPECT_EQ(fake.invoke("file_pick", Json::object()), Answer(false, "\"zip\"" + TYPE_LISTS));
  EXPECT_EQ(fake.invoke("file_pick", Json::object()),
            Answer(false, "the chosen file has no usable path: not a local file: smb://server/a.txt"));
  Json text = {"txt", "log", "md", "markdown", "csv", "tsv", "json", "xml", "yaml", "yml", "ini", "cfg", "conf", "nfo"};
  Json pictures = {"png", "jpg", "jpeg", "gif", "webp", "bmp", "svg"};
  Json both = text;
  both.insert(both.end(), pictures.begin(), pictures.end());
  auto ops = fake.ops();
  auto dialog = std::find_if(ops.begin(), ops.end(), [](const shell::FakeOp& op) { return op.op == "file_dialog"; });
  ASSERT_NE(dialog, ops.end());
  EXPECT_EQ(dialog->detail["save"], false);
  EXPECT_EQ(dialog->detail["filters"], Json::array({Json{{"name", "Text or picture"}, {"extensions", both}},
                                                    Json{{"name", "Text"}, {"extensions", text}},
                                                    Json{{"name", "Pictures"}, {"extensions", pictures}}}));
}

// Creation, in-place writes, rename-replacement and removal of the watched name are noticed; other
// files in the folder are not.
TEST_F(FilesTest, WatchNoticesChangesOfItsFileOnly) {
  put(dir / "f.txt", "one");
  watch("w1", at("f.txt"));
  sh("echo two > f.txt");
  settle();
  EXPECT_GE(count("w1"), 1u);

  struct Step {
    const char* what;
    const char* script;
    bool noticed;
  } steps[] = {
      {"another file", "echo x > other.txt && rm other.txt && touch f.txt.tmp", false},
      {"rename-replacement", "echo three > f.txt.tmp && mv f.txt.tmp f.txt", true},
      {"in-place write", "echo four >> f.txt", true},
      {"removal", "rm f.txt", true},
      {"creation", "echo five > f.txt", true},
  };
  for (const auto& s : steps) {
    notices.clear();
    sh(s.script);
    settle();
    EXPECT_EQ(count("w1") > 0, s.noticed) << s.what;
    EXPECT_EQ(notices.size(), count("w1")) << s.what;
  }
  EXPECT_EQ(read(at("f.txt"))["text"], "five\n");
}

// Notices come at most once per 300 ms, and a change inside that window earns one more notice at
// its end: a read after the last notice sees the file as it was left, for the two sequences that
// end with the file whole 100–170 ms after the first event.
TEST_F(FilesTest, ChangeInsideTheWindowIsNoticedAtItsEnd) {
  struct Case {
    const char* what;
    const char* script;
    const char* final_text;
  } cases[] = {
      {"slow writer", "(sleep 0.15; echo final) > f.txt", "final\n"},
      {"remove and recreate", "rm f.txt; sleep 0.1; echo again > f.txt", "again\n"},
      {"two writes 50 ms apart", "echo a > f.txt; sleep 0.05; echo b > f.txt", "b\n"},
  };
  put(dir / "f.txt", "start\n");
  watch("w1", at("f.txt"));
  for (const auto& c : cases) {
    settle(400ms);
    notices.clear();
    sh(c.script);
    settle();
    ASSERT_GE(notices.size(), 2u) << c.what;
    for (size_t i = 1; i < notices.size(); ++i)
      EXPECT_GE(notices[i].at - notices[i - 1].at, 250ms) << c.what << " notice " << i;
    EXPECT_EQ(read(at("f.txt"))["text"], c.final_text) << c.what;
  }
}

// Each watch has one thread, stopped and joined when the watch is replaced, ended or dropped.
TEST_F(FilesTest, WatchLifecycle) {
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  size_t base = thread_count();
  watch("w1", at("a/f.txt"));
  EXPECT_EQ(thread_count(), base + 1);
  watch("w1", at("b/f.txt"));
  EXPECT_EQ(thread_count(), base + 1);
  put(dir / "a/f.txt", "x");
  put(dir / "b/f.txt", "x");
  settle();
  EXPECT_EQ(count("w1"), notices.size());
  EXPECT_GE(count("w1"), 1u);
  notices.clear();
  put(dir / "a/f.txt", "y");
  settle(500ms);
  EXPECT_TRUE(notices.empty()) << "the replaced watch went on";

  EXPECT_EQ(ok("file_unwatch", Json{{"id", "w1"}}), Json(nullptr));
  EXPECT_EQ(thread_count(), base);
  EXPECT_EQ(ok("file_unwatch", Json{{"id", "w1"}}), Json(nullptr));
  EXPECT_EQ(ok("file_unwatch", Json{{"id", "never"}}), Json(nullptr));
  put(dir / "b/f.txt", "z");
  settle(500ms);
  EXPECT_TRUE(notices.empty());

  watch("w2", at("a/f.txt"));
  watch("w3", at("a/f.txt"));
  EXPECT_EQ(thread_count(), base + 2);
  program.app.file_watches->stop_all();
  EXPECT_EQ(thread_count(), base);
}

// Sync and deploy tools replace whole folders: the watch follows the path, not the folder that
// stood there, and says so when the folder goes and when it is back.
TEST_F(FilesTest, WatchFollowsItsFolderWhenItIsReplaced) {
  struct Case {
    const char* what;
    const char* replace;  // run in dir; leaves box/f.txt reading "new"
    const char* old;      // the folder that stood at box before, if it still exists
  } cases[] = {
      {"deleted and made again", "rm -rf box && mkdir box && echo new > box/f.txt", nullptr},
      {"made again a while later", "rm -rf box && sleep 0.6 && mkdir box && echo new > box/f.txt", nullptr},
      {"moved away, another moved in", "mkdir next && echo new > next/f.txt && mv box old && mv next box", "old"},
      {"moved away, made again later", "mv box old && sleep 0.6 && mkdir box && echo new > box/f.txt", "old"},
  };
  size_t base = thread_count();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir / "old");
    put(dir / "box/f.txt", "start\n");
    watch("w1", at("box/f.txt"));
    settle(400ms);
    notices.clear();
    sh(c.replace);
    settle();
    EXPECT_GE(count("w1"), 1u);
    EXPECT_EQ(read(at("box/f.txt"))["text"], "new\n");
    if (c.old) {  // the folder that went away is no longer watched
      notices.clear();
      sh(std::string("echo gone >> ") + c.old + "/f.txt");
      settle(500ms);
      EXPECT_TRUE(notices.empty());
    }
    notices.clear();
    sh("echo later >> box/f.txt");
    settle();
    EXPECT_GE(count("w1"), 1u) << "the new folder is watched";
    EXPECT_EQ(thread_count(), base + 1);
  }
  ok("file_unwatch", Json{{"id", "w1"}});
  EXPECT_EQ(thread_count(), base);
}

TEST_F(FilesTest, WatchFailuresKeepTheEarlierWatch) {
  put(dir / "f.txt", "x");
  watch("w1", at("f.txt"));
  EXPECT_EQ(err("file_watch", Json{{"id", "w1"}, {"path", at("gone/f.txt")}}),
            "cannot watch " + at("gone") + ": No such file or directory (os error 2)");
  EXPECT_EQ(err("file_watch", Json{{"id", "w1"}, {"path", at("f.zip")}}), "\"zip\"" + TYPE_LISTS);
  EXPECT_EQ(err("file_watch", Json{{"id", "w1"}, {"path", "f.txt"}}), "the file must be given as an absolute path");
  sh("echo y > f.txt");
  settle();
  EXPECT_GE(count("w1"), 1u);

  auto& state = *program.app.file_watches;
  try {
    auto g = state.lock.lock();
    throw std::runtime_error("a task failed");
  } catch (const std::exception&) {
  }
  EXPECT_EQ(err("file_watch", Json{{"id", "w2"}, {"path", at("f.txt")}}), POISONED_LOCK);
  EXPECT_EQ(err("file_unwatch", Json{{"id", "w1"}}), POISONED_LOCK);
}

}  // namespace
}  // namespace velmorant
