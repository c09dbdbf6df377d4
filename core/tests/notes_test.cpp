#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <regex>
#include <thread>

#include "notes/notes.h"
#include "support/local_files.h"
#include "support/program_fixture.h"
#include "support/safe_writer.h"

namespace velmorant {
namespace {
namespace fs = std::filesystem;
using test::listing;
using test::put;
using test::slurp;

constexpr size_t MiB = 1024 * 1024;
const std::string EXT_TEXT = "the notes file must be an .html or .htm file";

class NotesTest : public test::ProgramTest {
 protected:
  fs::path dir = home.path() / "notes";
  NotesTest() { fs::create_directories(dir); }
  std::string at(const std::string& name) const { return (dir / name).string(); }
  Json read(const std::string& path) { return ok("notes_read", Json{{"path", path}}); }
  std::string read_err(const std::string& path) { return err("notes_read", Json{{"path", path}}); }
  // A save as the widget makes it: of the text the file held when the widget read it (just now).
  Json save_args(const std::string& path, const std::string& html) {
    std::string text;
    try {
      text = notes::notes_read(path);
    } catch (const Error&) {
    }
    return Json{{"path", path}, {"html", html}, {"readSha256", notes::text_digest(text)}};
  }
  void write(const std::string& path, const std::string& html) { ok("notes_write", save_args(path, html)); }
  std::string write_err(const std::string& path, const std::string& html) { return err("notes_write", save_args(path, html)); }
  std::string keep_copy(const std::string& path, const std::string& html) {
    return ok("notes_keep_copy", Json{{"path", path}, {"html", html}}).get<std::string>();
  }
  mode_t mode_of(const std::string& path) {
    struct stat st{};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
  }
};

TEST(NotesPath, Validation) {
  struct Case {
    const char* input;
    const char* answer;  // the validated path, or the error text
  } cases[] = {
      {"  /Users/a/notes.html \t", "/Users/a/notes.html"},
      {"/Users/a/NOTES.HTM", "/Users/a/NOTES.HTM"},
      {"/Users/a/b..c/n.HtMl", "/Users/a/b..c/n.HtMl"},
      {"/n.html", "/n.html"},
      {"", "no file selected"},
      {" ", "no file selected"},
      {"notes/a.html", "the notes file must be an absolute path"},
      {"~/a.html", "the notes file must be an absolute path"},
      {"/Users/a/../b/n.html", "the notes path must not contain '..'"},
      {"/Users/a/..", "the notes path must not contain '..'"},
      {"/Users/a/notes.txt", EXT_TEXT.c_str()},
      {"/Users/a/notes", EXT_TEXT.c_str()},
      {"/Users/a/.html", EXT_TEXT.c_str()},
      {"/Users/a/notes.html.", EXT_TEXT.c_str()},
      {"/Users/a/notes.\xFFhtml", EXT_TEXT.c_str()},
      {"/Users/a/notes.xhtml", EXT_TEXT.c_str()},
      {"/", EXT_TEXT.c_str()},
  };
  for (const auto& c : cases) {
    std::string got;
    try {
      got = notes::validated_path(c.input);
    } catch (const Error& e) {
      got = e.what();
    }
    EXPECT_EQ(got, c.answer) << c.input;
  }
  EXPECT_EQ(notes::strip_bom("\xEF\xBB\xBF<p>a</p>"), "<p>a</p>");
  EXPECT_EQ(notes::strip_bom("\xEF\xBB<p>"), "\xEF\xBB<p>");
}

TEST_F(NotesTest, Reading) {
  // A missing file is an empty document, and reading it creates nothing, not even its folder.
  EXPECT_EQ(read(at("missing.html")), Json(""));
  EXPECT_EQ(read(at("new/missing.html")), Json(""));
  EXPECT_EQ(listing(dir), "");

  put(dir / "exact.html", std::string(8 * MiB, 'a'));
  EXPECT_EQ(read(at("exact.html")).get<std::string>().size(), 8 * MiB);
  put(dir / "over.html", std::string(8 * MiB + 1, 'a'));
  EXPECT_EQ(read_err(at("over.html")), at("over.html") + " is 8 MB — too large to edit in a panel");
  put(dir / "big.html", std::string(20 * MiB + 5, 'a'));
  EXPECT_EQ(read_err(at("big.html")), at("big.html") + " is 20 MB — too large to edit in a panel");

  put(dir / "bom.html", "\xEF\xBB\xBF<p>Grüezi</p>");
  EXPECT_EQ(read(at("bom.html")), Json("<p>Grüezi</p>"));
  put(dir / "latin1.htm", "<p>Gr\xFC\x65zi caf\xE9</p>");
  EXPECT_EQ(read(at("latin1.htm")), Json("<p>Gr\uFFFDezi caf\uFFFD</p>"));

  fs::create_directories(dir / "folder.html");
  EXPECT_EQ(read_err(at("folder.html")), at("folder.html") + " is not a file");
}

// Only a missing file reads as empty: any other failure is an error, so that the widget never
// autosaves an empty document over a file it could not read.
TEST_F(NotesTest, FailedStatusIsAnError) {
  fs::create_symlink("loop-b.html", dir / "loop-a.html");
  fs::create_symlink("loop-a.html", dir / "loop-b.html");
  EXPECT_EQ(read_err(at("loop-a.html")),
            "cannot read " + at("loop-a.html") + ": Too many levels of symbolic links (os error 40)");
  put(dir / "plain.txt", "x");
  EXPECT_EQ(read_err(at("plain.txt/n.html")), "cannot read " + at("plain.txt/n.html") + ": Not a directory (os error 20)");
  EXPECT_EQ(read_err(" "), "no file selected");
  EXPECT_EQ(read_err("/a/n.txt"), EXT_TEXT);
}

// The system reads a path only up to its first NUL byte, after every rule was checked on the
// whole text: every command that takes a path refuses one holding a NUL, and writes nothing.
TEST_F(NotesTest, PathsHoldingANulByteAreRefused) {
  put(dir / "secret", "secret");
  const std::string nul("\0", 1);
  fake.dialog_answers = {at("picked") + nul + ".html", at("named") + nul};
  struct Case {
    const char* command;
    Json args;
  } cases[] = {
      {"notes_read", {{"path", at("secret") + nul + ".html"}}},
      {"notes_write", {{"path", at("x.sh") + nul + ".html"}, {"html", "#!/bin/sh"}, {"readSha256", ""}}},
      {"notes_write", {{"path", nul + at("x.html")}, {"html", "x"}, {"readSha256", ""}}},
      {"notes_keep_copy", {{"path", at("x.sh") + nul + ".html"}, {"html", "#!/bin/sh"}}},
      {"notes_watch", {{"id", "w1"}, {"path", at("x.sh") + nul + ".html"}}},
      {"notes_pick_file", {{"save", false}}},
      {"notes_pick_file", {{"save", true}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(err(c.command, c.args), "the notes path must not contain a NUL byte") << c.command << " " << c.args.dump();
  EXPECT_EQ(listing(dir), "secret");
}

TEST_F(NotesTest, SavingReplacesTheFileWhole) {
  std::string file = at("n.html");
  write(file, "<p>one</p>");
  EXPECT_EQ(slurp(file), "<p>one</p>");
  write(file, "<p>two</p>");
  EXPECT_EQ(slurp(file), "<p>two</p>");
  EXPECT_EQ(read(file), Json("<p>two</p>"));
  write(file, std::string(8 * MiB, 'b'));
  EXPECT_EQ(fs::file_size(file), 8 * MiB);
  EXPECT_EQ(write_err(file, std::string(8 * MiB + 1, 'c')), "document too large to save");
  EXPECT_EQ(fs::file_size(file), 8 * MiB);
  EXPECT_EQ(listing(dir), "n.html");

  // The folder is never created.
  EXPECT_EQ(write_err(at("gone/n.html"), "x"), at("gone") + " does not exist");
  EXPECT_FALSE(fs::exists(dir / "gone"));
}

TEST_F(NotesTest, SavingKeepsTheModeAndGivesNewFilesTheUmasksMode) {
  mode_t old = ::umask(022);
  write(at("new.html"), "a");
  ::umask(old);
  EXPECT_EQ(mode_of(at("new.html")), 0644u);
  put(dir / "private.html", "secret");
  ::chmod(at("private.html").c_str(), 0600);
  write(at("private.html"), "still secret");
  EXPECT_EQ(mode_of(at("private.html")), 0600u);
}

TEST_F(NotesTest, FailedSaveLeavesNoTemporaryFile) {
  fs::create_directories(dir / "taken.html");
  std::string e = write_err(at("taken.html"), "x");
  EXPECT_EQ(e.rfind("cannot save " + at("taken.html") + ": ", 0), 0u) << e;
  EXPECT_EQ(listing(dir), "taken.html");
}

// The temporary file is a fresh one: a link planted under the old fixed name, or under the very
// name the save creates first, is not followed.
TEST_F(NotesTest, PlantedTemporaryLinkIsNotFollowed) {
  put(dir / "victim.txt", "keep");
  fs::create_symlink(dir / "victim.txt", dir / "n.html.tmp");
  fs::path next = test::next_temporary(dir / "n.html");
  fs::create_symlink(dir / "victim.txt", next);
  write(at("n.html"), "<p>new</p>");
  EXPECT_EQ(slurp(dir / "victim.txt"), "keep");
  EXPECT_EQ(slurp(dir / "n.html"), "<p>new</p>");
  EXPECT_TRUE(fs::is_symlink(next)) << "what was planted stays as it is";
}

// A save cut short by a kill leaves its temporary; the next read of the file removes those of
// writers that are gone, and nothing else.
TEST_F(NotesTest, ReadingRemovesTheTemporariesOfSavesThatWereCutShort) {
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  auto tmp = [](const std::string& name, pid_t pid, const std::string& n) {
    return name + "." + std::to_string(pid) + "." + n + ".tmp";
  };
  put(dir / "n.html", "<p>kept</p>");
  std::vector<std::string> kept = {
      tmp("n.html", 1, "0"),           // a writer that still runs
      tmp("n.html", getpid(), "900"),  // this process's own: perhaps a save in progress
      tmp("other.html", gone, "0"),    // another file's
      "n.html." + std::to_string(gone) + ".x.tmp",  // not the writer's naming
  };
  for (const auto& name : kept) put(dir / name, "kept");
  put(dir / tmp("n.html", gone, "0"), "<p>half");
  put(dir / tmp("n.html", gone, "17"), "<p>half");
  fs::create_directories(dir / "real");
  put(dir / "real" / tmp("target.html", gone, "3"), "<p>half");
  fs::create_symlink("real/target.html", dir / "link.html");

  EXPECT_EQ(read(at("n.html")), Json("<p>kept</p>"));
  EXPECT_EQ(read(at("link.html")), Json(""));  // the link's target does not exist yet
  std::vector<std::string> sorted = kept;
  sorted.push_back("link.html");
  sorted.push_back("n.html");
  sorted.push_back("real");
  std::sort(sorted.begin(), sorted.end());
  std::string expected;
  for (const auto& n : sorted) expected += (expected.empty() ? "" : " ") + n;
  EXPECT_EQ(listing(dir), expected);
  EXPECT_EQ(listing(dir / "real"), "");
}

// A chain of relative links in different folders: each link is read from its own folder, and
// the save reaches the file at the chain's end.
TEST_F(NotesTest, LinksInDifferentFoldersAreEachReadFromTheirOwn) {
  fs::create_directories(dir / "a");
  put(dir / "b/real.html", "<p>old</p>");
  fs::create_directories(dir / "deep/notes");
  fs::create_symlink("../../a/hop.html", dir / "deep/notes/n.html");
  fs::create_symlink("../b/real.html", dir / "a/hop.html");
  EXPECT_EQ(read(at("deep/notes/n.html")), Json("<p>old</p>"));
  write(at("deep/notes/n.html"), "<p>new</p>");
  EXPECT_EQ(slurp(dir / "b/real.html"), "<p>new</p>");
  EXPECT_EQ(fs::read_symlink(dir / "deep/notes/n.html"), "../../a/hop.html");
  EXPECT_EQ(fs::read_symlink(dir / "a/hop.html"), "../b/real.html");
  EXPECT_EQ(listing(dir / "a"), "hop.html");
  EXPECT_EQ(listing(dir / "b"), "real.html");
  EXPECT_EQ(listing(dir / "deep/notes"), "n.html");
}

// A notes file that is a link stays a link: the save reaches its target.
TEST_F(NotesTest, LinkedFileIsSavedAtItsTarget) {
  fs::create_directories(dir / "real");
  put(dir / "real/target.html", "<p>old</p>");
  fs::create_symlink("real/target.html", dir / "link.html");
  fs::create_symlink(dir / "link.html", dir / "link2.htm");
  write(at("link2.htm"), "<p>new</p>");
  EXPECT_TRUE(fs::is_symlink(dir / "link.html"));
  EXPECT_TRUE(fs::is_symlink(dir / "link2.htm"));
  EXPECT_EQ(slurp(dir / "real/target.html"), "<p>new</p>");
  EXPECT_EQ(listing(dir / "real"), "target.html");

  // A dangling link is created at its target; the target passes the same checks.
  fs::create_symlink("real/later.html", dir / "dangling.html");
  write(at("dangling.html"), "<p>later</p>");
  EXPECT_EQ(slurp(dir / "real/later.html"), "<p>later</p>");
  fs::create_symlink("plain.txt", dir / "to-text.html");
  EXPECT_EQ(write_err(at("to-text.html"), "x"), EXT_TEXT);
  fs::create_symlink("nowhere/n.html", dir / "to-nowhere.html");
  EXPECT_EQ(write_err(at("to-nowhere.html"), "x"), at("nowhere") + " does not exist");
}

// Two widgets saving one file, or notes.html and notes.htm in one folder, never mix their texts;
// a widget whose file the other one saved meanwhile is refused, and only then.
TEST_F(NotesTest, ConcurrentSavesKeepWholeTexts) {
  const std::string a(64 * 1024, 'a'), b(96 * 1024, 'b');
  std::atomic<int> failures{0}, refusals{0};
  auto saver = [&](const std::string& path, const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      try {
        notes::notes_write(path, text, notes::text_digest(notes::notes_read(path)));
      } catch (const Error& e) {
        ++(std::string(e.what()) == "cannot save " + path + ": it was changed on disk since it was read" ? refusals
                                                                                                          : failures);
      }
    }
  };
  std::thread t1(saver, at("one.html"), a), t2(saver, at("one.html"), b);
  std::thread t3(saver, at("notes.html"), a), t4(saver, at("notes.htm"), b);
  t1.join(), t2.join(), t3.join(), t4.join();
  EXPECT_EQ(failures.load(), 0);
  std::string one = slurp(dir / "one.html");
  EXPECT_TRUE(one == a || one == b) << one.size();
  EXPECT_EQ(slurp(dir / "notes.html"), a);
  EXPECT_EQ(slurp(dir / "notes.htm"), b);
  EXPECT_EQ(listing(dir), "notes.htm notes.html one.html");
}

TEST_F(NotesTest, Pickers) {
  auto pick = [&](bool save) { return fake.invoke("notes_pick_file", Json{{"save", save}}); };
  using Answer = std::pair<bool, Json>;
  fake.dialog_answers = {std::nullopt, std::nullopt, at("meeting"), at("meeting.txt"), at("Old.HTM"), at("plan"),
                         "sftp://host/n.html"};
  EXPECT_EQ(pick(false), Answer(true, nullptr));
  EXPECT_EQ(pick(true), Answer(true, nullptr));
  EXPECT_EQ(pick(true), Answer(true, at("meeting.html")));
  EXPECT_EQ(pick(true), Answer(false, EXT_TEXT));
  EXPECT_EQ(pick(false), Answer(true, at("Old.HTM")));
  EXPECT_EQ(pick(false), Answer(true, at("plan.html")));
  EXPECT_EQ(pick(false), Answer(false, "the chosen file has no usable path: not a local file: sftp://host/n.html"));
  // Nothing is written by a save panel.
  EXPECT_EQ(listing(dir), "");

  std::vector<Json> dialogs;
  for (const auto& op : fake.ops())
    if (op.op == "file_dialog") dialogs.push_back(op.detail);
  ASSERT_EQ(dialogs.size(), 7u);
  Json html = Json::array({Json{{"name", "HTML"}, {"extensions", {"html", "htm"}}}});
  EXPECT_EQ(dialogs[0]["save"], false);
  EXPECT_EQ(dialogs[0]["defaultName"], "");
  EXPECT_EQ(dialogs[0]["filters"], html);
  EXPECT_EQ(dialogs[1]["save"], true);
  EXPECT_EQ(dialogs[1]["defaultName"], "notes.html");
  EXPECT_EQ(dialogs[1]["filters"], html);

  EXPECT_EQ(err("notes_pick_file"), "invalid args `save` for command `notes_pick_file`: command notes_pick_file missing required key save");
  EXPECT_EQ(err("notes_write", Json{{"path", at("n.html")}}),
            "invalid args `html` for command `notes_write`: command notes_write missing required key html");
}

// A save replaces the file only when it still holds the text its caller read (named by its
// digest), or when it is gone; any other text on disk stays whole and the save is refused.
TEST_F(NotesTest, SavingReplacesOnlyTheTextItsCallerRead) {
  const std::string changed = "cannot save " + at("n.html") + ": it was changed on disk since it was read";
  struct Case {
    const char* what;
    const char* before;  // the file when the caller read it; nullptr: missing
    const char* script;  // then run in the folder
    const char* answer;  // nullptr: saved; else the error text
  } cases[] = {
      {"unchanged", "<p>old</p>", "true", nullptr},
      {"touched", "<p>old</p>", "touch -d '2001-01-01' n.html", nullptr},
      {"a byte-order mark added", "<p>old</p>", "printf '\357\273\277<p>old</p>' > n.html", nullptr},
      {"written by another program", "<p>old</p>", "echo '<p>theirs</p>' > n.html", changed.c_str()},
      {"replaced by a rename", "<p>old</p>", "echo '<p>theirs</p>' > x && mv x n.html", changed.c_str()},
      {"emptied", "<p>old</p>", ": > n.html", changed.c_str()},
      {"grown past the limit", "<p>old</p>", "head -c 8388609 /dev/zero > n.html", changed.c_str()},
      {"made a folder", "<p>old</p>", "rm n.html && mkdir n.html", changed.c_str()},
      {"deleted", "<p>old</p>", "rm n.html", nullptr},
      {"renamed away", "<p>old</p>", "mv n.html moved.html", nullptr},
      {"still missing", nullptr, "true", nullptr},
      {"created empty meanwhile", nullptr, "touch n.html", nullptr},
      {"created by another program meanwhile", nullptr, "echo '<p>theirs</p>' > n.html", changed.c_str()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (c.before) put(dir / "n.html", c.before);
    Json args = save_args(at("n.html"), "<p>mine</p>");
    ASSERT_EQ(std::system(("cd '" + dir.string() + "' && " + c.script).c_str()), 0);
    std::string on_disk = fs::is_regular_file(dir / "n.html") ? slurp(dir / "n.html") : "(none)";
    auto [saved, answer] = fake.invoke("notes_write", args);
    if (!c.answer) {
      EXPECT_TRUE(saved) << answer.dump();
      EXPECT_EQ(slurp(dir / "n.html"), "<p>mine</p>");
    } else {
      EXPECT_EQ(answer, Json(c.answer));
      EXPECT_EQ(fs::is_regular_file(dir / "n.html") ? slurp(dir / "n.html") : "(none)", on_disk);
    }
  }

  // The caller names its last save just as well as its last read; and it must name one.
  fs::remove_all(dir);
  fs::create_directories(dir);
  const auto mine = [&](const std::string& html) {
    return Json{{"path", at("n.html")}, {"html", html}, {"readSha256", notes::text_digest("<p>one</p>")}};
  };
  write(at("n.html"), "<p>one</p>");
  EXPECT_EQ(ok("notes_write", mine("<p>two</p>")), Json(nullptr));
  EXPECT_EQ(err("notes_write", mine("<p>three</p>")), changed);
  EXPECT_EQ(slurp(dir / "n.html"), "<p>two</p>");
  EXPECT_EQ(err("notes_write", Json{{"path", at("n.html")}, {"html", "x"}}),
            "invalid args `readSha256` for command `notes_write`: command notes_write missing required key readSha256");
  EXPECT_EQ(listing(dir), "n.html");
}

// A text that may not replace its file is kept beside it under a name of its own: a file already
// there, or a link planted at a name, is never written over or through.
TEST_F(NotesTest, ConflictCopiesNeverReplaceAFile) {
  // The three copies below are made within one minute.
  auto now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  if (local.tm_sec >= 55) std::this_thread::sleep_for(std::chrono::seconds(61 - local.tm_sec));

  put(dir / "Rundown.HTM", "<p>theirs</p>");
  ::chmod(at("Rundown.HTM").c_str(), 0640);
  std::string first = keep_copy(at("Rundown.HTM"), "<p>mine</p>");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(first, m, std::regex(dir.string() + R"(/Rundown \(conflict (\d{4}-\d\d-\d\d \d\d\.\d\d)\)\.HTM)")))
      << first;
  const std::string minute = m[1];
  EXPECT_EQ(slurp(first), "<p>mine</p>");
  EXPECT_EQ(mode_of(first), 0640u);
  EXPECT_EQ(notes::validated_path(first), first) << "a copy is a notes file the panel can open";

  put(dir / "victim.txt", "keep");
  const std::string second = at("Rundown (conflict " + minute + " 2).HTM");
  fs::create_symlink("victim.txt", second);
  EXPECT_EQ(keep_copy(at("Rundown.HTM"), "<p>mine again</p>"), at("Rundown (conflict " + minute + " 3).HTM"));
  EXPECT_EQ(slurp(at("Rundown (conflict " + minute + " 3).HTM")), "<p>mine again</p>");
  EXPECT_EQ(slurp(dir / "victim.txt"), "keep");
  EXPECT_TRUE(fs::is_symlink(second));
  EXPECT_EQ(slurp(first), "<p>mine</p>");
  EXPECT_EQ(slurp(dir / "Rundown.HTM"), "<p>theirs</p>");

  // A copy beside a file that is gone, or a link, goes beside the name the panel shows.
  fs::create_directories(dir / "real");
  put(dir / "real/target.html", "x");
  fs::create_symlink("real/target.html", dir / "link.html");
  std::string beside_link = keep_copy(at("link.html"), "<p>linked</p>");
  EXPECT_EQ(beside_link, at("link (conflict " + minute + ").html"));
  EXPECT_EQ(listing(dir / "real"), "target.html");
  EXPECT_EQ(keep_copy(at("gone.html"), "a"), at("gone (conflict " + minute + ").html"));

  EXPECT_EQ(err("notes_keep_copy", Json{{"path", at("nowhere/n.html")}, {"html", "x"}}), at("nowhere") + " does not exist");
  EXPECT_EQ(err("notes_keep_copy", Json{{"path", at("n.txt")}, {"html", "x"}}), EXT_TEXT);
  EXPECT_EQ(err("notes_keep_copy", Json{{"path", at("n.html")}, {"html", std::string(8 * MiB + 1, 'c')}}),
            "document too large to save");
  if (::geteuid() != 0) {  // root writes into a read-only folder
    ::chmod(dir.c_str(), 0500);
    std::string e = err("notes_keep_copy", Json{{"path", at("n.html")}, {"html", "x"}});
    ::chmod(dir.c_str(), 0700);
    EXPECT_EQ(e, "cannot keep a copy of " + at("n.html") + ": create " + at("n (conflict " + minute + ").html") +
                     ": Permission denied (os error 13)");
  }
}

// A notes panel's watch is the file widgets' watch on the folder of the file its text lives in:
// a link's target, not the link.
TEST_F(NotesTest, WatchTellsThePanelOfItsFilesChanges) {
  fs::create_directories(dir / "real");
  put(dir / "real/target.html", "<p>a</p>");
  fs::create_symlink("real/target.html", dir / "link.html");
  ok("notes_watch", Json{{"id", "w1"}, {"path", at("link.html")}});
  auto notices = [&] {
    fake.pump();
    size_t n = 0;
    for (const auto& [name, payload] : fake.events()) n += name == "file://changed" && payload == Json("w1");
    return n;
  };
  put(dir / "real/target.html.new", "<p>b</p>");
  fs::rename(dir / "real/target.html.new", dir / "real/target.html");
  for (int i = 0; i < 200 && notices() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(notices(), 1u);
  EXPECT_EQ(ok("file_unwatch", Json{{"id", "w1"}}), Json(nullptr));
  EXPECT_EQ(err("notes_watch", Json{{"id", "w1"}, {"path", at("n.txt")}}), EXT_TEXT);
  EXPECT_EQ(err("notes_watch", Json{{"id", "w1"}, {"path", at("gone/n.html")}}),
            "cannot watch " + at("gone") + ": No such file or directory (os error 2)");
}

}  // namespace
}  // namespace velmorant
