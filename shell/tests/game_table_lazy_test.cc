// Its own program: whether the built-in table has been parsed is process-wide state.
#include <gtest/gtest.h>

#include "activity/game_table.h"
#include "main/dispatcher.h"
#include "shell_fixture.h"

namespace vornel {
namespace {

class BuiltinTableLoad : public ShellTest {};

TEST_F(BuiltinTableLoad, WaitsForTheFirstScanAndParsesOnce) {
  ASSERT_TRUE(dispatch_command(*shell_, "get_resource_stats", Json::object(), [](Result<Json>) {}));
  ASSERT_EQ(fake_.run_posted(1, std::chrono::seconds(10)), 1u);
  EXPECT_FALSE(builtin_game_table().loaded());
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(dispatch_command(*shell_, "get_running_games", Json::object(), [](Result<Json> r) {
      ASSERT_TRUE(r.ok());
      EXPECT_TRUE(r->is_array());
    }));
  }
  // Concurrent first users: one parse, the others wait for it.
  ASSERT_EQ(fake_.run_posted(3, std::chrono::seconds(10)), 3u);
  EXPECT_EQ(builtin_game_table().loads(), 1);
  EXPECT_NE(builtin_game_table().find("overwatch.exe"), nullptr);
}

}  // namespace
}  // namespace vornel
