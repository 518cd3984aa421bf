// Connects the game objects to the flow above them: their flow calls (objects/flow_calls.h)
// go to the spawn pacing, the wave script, the game over and the awards, and their reads to the
// session and the users' records. The start-up runs it before the session starts; a test or a
// tool that runs games without the start-up runs it itself.
#pragma once

namespace title {

void flow_calls_install();

}  // namespace title
