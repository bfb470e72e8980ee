/*
 * Tests the login entry on a real file system: writing it over a symbolic link, its mode,
 * switching it off again, and the error when its folder can't be made.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/linux/autostart_xdg.h"
#include "read_file.h"

namespace vornel {
namespace {

namespace fs = std::filesystem;

TEST(XdgAutostart, WritesTheEntryWholeAndReplacesALinkInsteadOfWritingThroughIt) {
  // The process id keeps simultaneous runs apart, and the folder is cleared first in case an
  // earlier run left one with the same id.
  const fs::path dir = fs::temp_directory_path() / ("vornel-autostart-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const auto entry = dir / "autostart" / "com.vornel.app.desktop";
  const auto elsewhere = dir / "elsewhere";
  fs::create_directories(entry.parent_path());
  std::ofstream(elsewhere) << "keep";
  // Writing through this link would overwrite "keep" in the other file, which is checked below.
  fs::create_symlink(elsewhere, entry);

  XdgAutostart autostart(entry, "Vornel");
  ASSERT_TRUE(autostart.set_enabled(true).ok());
  EXPECT_FALSE(fs::is_symlink(entry));
  EXPECT_THAT(read_file(entry), ::testing::StartsWith("[Desktop Entry]\nType=Application\nName=Vornel\nExec=\""));
  struct stat st {};
  ASSERT_EQ(::stat(entry.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(read_file(elsewhere), "keep");
  EXPECT_EQ(autostart.is_enabled().value(), true);
  ASSERT_TRUE(autostart.set_enabled(false).ok());
  EXPECT_EQ(autostart.is_enabled().value(), false);
  // An empty folder shows that neither the entry nor a temporary file stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(entry.parent_path()), fs::directory_iterator{}), 0);

  fs::remove_all(entry.parent_path());
  // A plain file in the folder's place makes creation fail even for root, which a permission bit
  // would not.
  std::ofstream(entry.parent_path()) << "a file where the folder goes";
  auto refused = XdgAutostart(entry, "Vornel").set_enabled(true);
  ASSERT_FALSE(refused.ok());
  EXPECT_THAT(refused.error(), ::testing::StartsWith("Couldn't create " + entry.parent_path().string() + ": "));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vornel
