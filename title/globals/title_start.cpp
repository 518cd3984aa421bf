#include "globals/title_start.h"

#include <string>
#include <vector>

#include "flow/game_main.h"
#include "frontend/game_flow_pages.h"
#include "globals/initializer_blocks.h"
#include "objects/game_log.h"
#include "runtime/kernel/crt.h"
#include "runtime/kernel/log.h"

namespace title {

int title_start_routine() {
  // Start-up measurements look for this line.
  TITLE_LOG_DEBUG(GameLog(), "Title start routine running");
  // The flow reaches the pages only through this record: filled before anything can call it.
  frontend_calls_install_pages();
  globals_construct_title();

  std::vector<std::string> arguments = zev::kernel::crt::CommandLineArguments();
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return game_main_run(static_cast<int>(arguments.size()), argv.data());
}

}  // namespace title
