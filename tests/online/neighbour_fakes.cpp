#include "tests/online/neighbour_fakes.h"

#include <cstdio>

#include "online/session_link.h"
#include "strings/string_ids.h"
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
  // No language file is loaded here: the one text the profile layer reads goes straight into
  // its slot, the rest stay empty.
  std::snprintf(title::string_slots.slots[title::StringId::kDefaultPlayerName].text,
                sizeof(title::string_slots.slots[0].text), "%s", "Player");
  return true;
}();

}  // namespace
}  // namespace prismora::test
