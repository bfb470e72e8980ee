#include "activity/activity_commands.h"

#include "activity/process_scanner.h"
#include "activity/resource_monitor.h"

namespace vornel {

namespace {

Result<Json> running_games(const Json&, TaskServices&) {
  Json list = Json::array();
  for (const DetectedGame& game : get_running_games("/proc", builtin_game_table())) list.push_back(to_json(game));
  return list;
}

Result<Json> resource_stats(const Json&, TaskServices&) {
  auto stats = process_monitor().sample();
  if (!stats) return fail(stats.error());
  return to_json(*stats);
}

}  // namespace

// Both read the whole process list, and /proc costs several milliseconds for a few hundred
// processes: on the main thread that would drop frames, so they run on the pool and the dispatcher
// answers from there. The table's one-time load and the sampler's lock are safe on any thread.
std::vector<TaskCommand> activity_commands() {
  return {
      {"get_running_games", running_games},
      {"get_resource_stats", resource_stats},
  };
}

}  // namespace vornel
