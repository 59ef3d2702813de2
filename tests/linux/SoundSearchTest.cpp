#include "platform/linux/SoundSearch.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace pivrel::platform::gnu_linux {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Strings(const std::vector<fs::path>& paths) {
  std::vector<std::string> out;
  for (const auto& p : paths) out.push_back(p.string());
  return out;
}

TEST(SoundSearchDirectories, OrderAndXdgRules) {
  struct Case {
    const char* what;
    SoundSearchEnvironment env;
    std::vector<std::string> expected;
  };
  const SoundSearchEnvironment base{"/work", "/opt/pivrel/bin", "", "/home/ann", ""};
  auto with = [&base](auto change) {
    SoundSearchEnvironment env = base;
    change(env);
    return env;
  };
  const Case cases[] = {
      {"nothing set: the XDG defaults",
       base,
       {"/work", "/opt/pivrel/bin", "/home/ann/.local/share/pivrel/sounds",
        "/usr/local/share/pivrel/sounds", "/usr/share/pivrel/sounds"}},
      {"XDG values set",
       with([](auto& e) {
         e.xdg_data_home = "/data/home/";
         e.xdg_data_dirs = "/a:/b/";
       }),
       {"/work", "/opt/pivrel/bin", "/data/home/pivrel/sounds", "/a/pivrel/sounds",
        "/b/pivrel/sounds"}},
      {"relative and empty entries are ignored",
       with([](auto& e) {
         e.xdg_data_home = "rel/share";
         e.xdg_data_dirs = "rel::/a:./b:";
       }),
       {"/work", "/opt/pivrel/bin", "/home/ann/.local/share/pivrel/sounds", "/a/pivrel/sounds"}},
      {"no absolute data dir: the default list",
       with([](auto& e) { e.xdg_data_dirs = "share:other"; }),
       {"/work", "/opt/pivrel/bin", "/home/ann/.local/share/pivrel/sounds",
        "/usr/local/share/pivrel/sounds", "/usr/share/pivrel/sounds"}},
      {"unknown directories are left out, not guessed",
       with([](auto& e) {
         e.current_directory.clear();
         e.executable_directory.clear();
         e.home.clear();
       }),
       {"/usr/local/share/pivrel/sounds", "/usr/share/pivrel/sounds"}},
      {"an absolute XDG_DATA_HOME needs no home",
       with([](auto& e) {
         e.home.clear();
         e.xdg_data_home = "/x";
       }),
       {"/work", "/opt/pivrel/bin", "/x/pivrel/sounds", "/usr/local/share/pivrel/sounds",
        "/usr/share/pivrel/sounds"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Strings(SoundSearchDirectories(c.env)), c.expected);
  }
}

TEST(FindSoundFile, FirstDirectoryHoldingTheFileWins) {
  const std::vector<fs::path> dirs{"/cwd", "/exe", "/share"};
  struct Case {
    const char* name;
    std::set<std::string> existing;
    std::optional<std::string> expected;
    std::vector<std::string> probed;
  };
  const Case cases[] = {
      {"mikestart.wav", {}, std::nullopt, {"/cwd/mikestart.wav", "/exe/mikestart.wav", "/share/mikestart.wav"}},
      {"mikestart.wav", {"/share/mikestart.wav"}, "/share/mikestart.wav",
       {"/cwd/mikestart.wav", "/exe/mikestart.wav", "/share/mikestart.wav"}},
      {"mikestop.wav", {"/exe/mikestop.wav", "/share/mikestop.wav", "/cwd/mikestart.wav"},
       "/exe/mikestop.wav", {"/cwd/mikestop.wav", "/exe/mikestop.wav"}},
      // Names that could reach outside the directories are never looked up.
      {"../mikestart.wav", {"/mikestart.wav", "/cwd/../mikestart.wav"}, std::nullopt, {}},
      {"sounds/mikestart.wav", {"/cwd/sounds/mikestart.wav"}, std::nullopt, {}},
      {"/share/mikestart.wav", {"/share/mikestart.wav"}, std::nullopt, {}},
      {"..", {"/cwd/.."}, std::nullopt, {}},
      {"", {"/cwd/"}, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> probed;
    const auto found = FindSoundFile(c.name, dirs, [&](const fs::path& p) {
      probed.push_back(p.string());
      return c.existing.count(p.string()) > 0;
    });
    EXPECT_EQ(found ? std::optional(found->string()) : std::nullopt, c.expected);
    EXPECT_EQ(probed, c.probed);
  }
}

TEST(FindSoundFile, NameWithNulIsRefused) {
  using namespace std::string_view_literals;
  EXPECT_FALSE(IsBareFileName("mike\0start.wav"sv));
}

// A real tree: only regular files count, through symbolic links too.
class SoundTree : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "pivrel-search-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  void Touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "RIFF";
  }
  fs::path root_;
};

TEST_F(SoundTree, OnlyRegularFilesAreHits) {
  Touch(root_ / "b/mikestart.wav");
  Touch(root_ / "c/mikestart.wav");
  fs::create_directories(root_ / "a/mikestart.wav");  // a directory by that name
  fs::create_directories(root_ / "d");
  fs::create_symlink(root_ / "b/mikestart.wav", root_ / "d/linked.wav");
  fs::create_symlink(root_ / "nowhere.wav", root_ / "d/dangling.wav");

  const std::vector<fs::path> dirs{root_ / "missing", root_ / "a", root_ / "b", root_ / "c"};
  EXPECT_EQ(FindSoundFile("mikestart.wav", dirs), root_ / "b/mikestart.wav");

  struct Case {
    fs::path path;
    bool regular;
  };
  const Case cases[] = {
      {root_ / "b/mikestart.wav", true}, {root_ / "d/linked.wav", true},
      {root_ / "d/dangling.wav", false}, {root_ / "a/mikestart.wav", false},
      {root_ / "d/none.wav", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IsRegularFile(c.path), c.regular);
  }
}

}  // namespace
}  // namespace pivrel::platform::gnu_linux
