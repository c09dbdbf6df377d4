/*
 * Checks that saving window geometry does not write through links or a pipe already occupying
 * temporary names beside the state file. Each case plants one kind of obstacle under three names,
 * saves through one store, inspects the directory, then reads the geometry back through another.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "shell/gtk/window_state.h"
#include "support/local_files.h"
#include "support/temp_home.h"

namespace velmorant {
namespace {
namespace fs = std::filesystem;
using test::slurp;
using shell::gtk::WindowGeometry;
using shell::gtk::WindowStateStore;

TEST(WindowState, SaveNeverWritesThroughWhatIsPlantedBesideTheFile) {
  test::TempHome home;
  setenv("XDG_CONFIG_HOME", (home.path() / ".config").c_str(), 1);
  fs::path victim = home.path() / "victim";
  struct Case {
    const char* name;
    std::function<void(const fs::path& at)> plant;
  } cases[] = {
      {"link to a file", [&](const fs::path& at) { fs::create_symlink(victim, at); }},
      {"dangling link", [&](const fs::path& at) { fs::create_symlink(home.path() / "created", at); }},
      {"hard link to a file", [&](const fs::path& at) { fs::create_hard_link(victim, at); }},
      {"named pipe", [&](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }},
  };
  for (const auto& c : cases) {
    // Truncating restores the known text for each case; the hard link case also needs the victim
    // to exist already.
    std::ofstream(victim, std::ios::trunc) << "keep";
    WindowStateStore store("de.test.window-state");
    fs::path file(store.path());
    fs::create_directories(file.parent_path());
    // The name an older build used, and this process's temporary names of an earlier build and
    // of its first write.
    const std::string own = file.string() + "." + std::to_string(getpid());
    // For a state file F and process 42 these are F.tmp, F.42.tmp and F.42.0.tmp.
    std::vector<std::string> planted = {file.string() + ".tmp", own + ".tmp", own + ".0.tmp"};
    std::sort(planted.begin(), planted.end());
    for (const auto& at : planted) c.plant(at);

    store.remember("main", WindowGeometry{1400, 900, 20, 30, true, false});
    store.save();

    EXPECT_EQ(slurp(victim), "keep") << c.name;
    // Creating a file through the dangling link would make its target appear here.
    EXPECT_FALSE(fs::exists(home.path() / "created")) << c.name;
    struct stat st{};
    // lstat does not follow links, so a symlink left at the final path fails the regular-file
    // check.
    ASSERT_EQ(lstat(file.c_str(), &st), 0) << c.name;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << c.name;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << c.name;
    std::vector<std::string> temporaries;
    for (const auto& e : fs::directory_iterator(file.parent_path()))
      if (e.path().extension() == ".tmp") temporaries.push_back(e.path().string());
    // Directory iteration order is unspecified, so both lists are sorted before comparing.
    std::sort(temporaries.begin(), temporaries.end());
    EXPECT_EQ(temporaries, planted) << c.name;  // what was planted stays as it is; none of ours is left
    for (const auto& at : planted) fs::remove(at);

    // A fresh store has to get the geometry from disk, not from the first store's memory.
    auto restored = WindowStateStore("de.test.window-state").restore("main");
    ASSERT_TRUE(restored) << c.name;
    EXPECT_EQ(restored->width, 1400);
    EXPECT_EQ(restored->x, 20);
    EXPECT_TRUE(restored->maximized);
    // Removes the saved file too, so the next case cannot pass on this one's result.
    fs::remove_all(file.parent_path());
  }
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace velmorant
