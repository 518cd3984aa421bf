#include "tests/online/neighbour_fakes.h"

#include "online/session_link.h"
#include "strings/string_slots.h"

namespace prismora::test {

NeighbourCalls neighbours;

namespace {

// Online's start-up in these tests is the fixtures', so the link goes in before any of them runs.
const bool neighbour_link_installed = [] {
  title::session_link_install({
      [] { return neighbours.owner; },
      [] { return neighbours.current_user; },
      [] { return neighbours.in_game; },
      [] { ++neighbours.signed_out_ends; },
      [] { ++neighbours.start_pages; },
  });
  return true;
}();

}  // namespace
}  // namespace prismora::test

namespace title {

const char* strings_get(uint32_t id) { return id == 130 ? "Player" : ""; }

}  // namespace title
