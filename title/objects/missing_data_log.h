// One warning per name for game data an actor looked up and did not find (a look record, a
// shape): the actor falls back to its default colour or outline, and the log says so once, not
// every frame or for every ship.
#pragma once

namespace title {

// Logs "<what> '<name>' is missing; <fallback>" the first time this name is reported.
void actor_log_missing_once(const char* what, const char* name, const char* fallback);

}  // namespace title
