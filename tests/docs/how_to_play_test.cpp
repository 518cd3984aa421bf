// What the how-to-play page tells a player about where enemies appear. Only placements at random
// points keep clear of the ships; walls, corner clusters and rings land where their own rules put
// them, on a ship or not. The page may promise the appear second (no touch while an enemy
// appears) and must name the time the game keeps, but never that enemies stay off the ship.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "title/objects/object_update.h"

namespace docs_test {
namespace {

std::string HowToPlay() {
  std::ifstream in(std::string(PRISMORA_SOURCE_DIR) + "/docs/how-to-play.md");
  EXPECT_TRUE(in) << "docs/how-to-play.md";
  std::stringstream text;
  text << in.rdbuf();
  // One line per paragraph, so a phrase wrapped over two lines is still found.
  return std::regex_replace(text.str(), std::regex(R"(\s+)"), " ");
}

TEST(HowToPlay, PromisesTheAppearSecondTheGameKeepsAndNoClearance) {
  const std::string page = HowToPlay();

  // "flashes in for a second" or "for N seconds" before it can touch you.
  const std::regex grace(R"(flashes in for (a|\d+) seconds? before it can touch you)");
  std::smatch m;
  if (std::regex_search(page, m, grace)) {
    const float said = m[1] == "a" ? 1.0f : std::stof(m[1].str());
    EXPECT_FLOAT_EQ(said, 1.0f / title::object_appear_rate) << "seconds the appear phase lasts";
  } else {
    ADD_FAILURE() << "the page does not name the appear time";
  }

  const std::regex never(R"(never (appear |come |spawn )?(on top of|next to|beside|near) you)",
                         std::regex::icase);
  EXPECT_FALSE(std::regex_search(page, never)) << "walls and corners may land on a ship";
}

}  // namespace
}  // namespace docs_test
