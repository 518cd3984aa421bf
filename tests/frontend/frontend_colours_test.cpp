// The front-end colour block: its start value, the per-frame premultiplication, and the bad
// values a tunable can be given at run time.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <string>

#include "frontend/game_flow_pages.h"
#include "frontend/menu/frontend_colours.h"
#include "frontend/menu/menu_state.h"
#include "tests/support/log_capture.h"

namespace {

using namespace title;

// The colour tunables are constructed once for the suite and put back to their defaults before
// each test. Most tests then write a tunable, run frontend_update and read the result through
// frontend_colour, because a written value reaches the colour table only with an update. The last
// test needs no update: it compares the tunables' defaults with the ship colours in the data
// source.
class FrontendColours : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The block's own initializers, as the title's construction sequence runs them.
    for (const GlobalInitializer& init : frontend_colour_initializers()) init.construct();
  }
  void SetUp() override {
    for (TunableVec4& t : frontend_colour_tunables) {
      for (int i = 0; i < 4; ++i) t.value[i] = t.default_value[i];
    }
  }
};

// Alpha must be exactly UI_K1, while the colour components get a tolerance because they are
// products.
void ExpectEntry(int k, float r, float g, float b, const char* what) {
  const Vec4& e = *frontend_colour(k);
  EXPECT_FLOAT_EQ(e.x, r) << what;
  EXPECT_FLOAT_EQ(e.y, g) << what;
  EXPECT_FLOAT_EQ(e.z, b) << what;
  EXPECT_EQ(e.w, UI_K1) << what;
}

TEST_F(FrontendColours, EveryEntryIsTheFullLevelBeforeTheFirstUpdate) {
  // Starts zeroed, so a component the initialisation skipped would show up as 0.
  FrontendColourTable table{};
  frontend_state_init(&table);
  for (const Vec4& e : table.entries) {
    EXPECT_EQ(e.x, UI_K1);
    EXPECT_EQ(e.y, UI_K1);
    EXPECT_EQ(e.z, UI_K1);
    EXPECT_EQ(e.w, UI_K1);
  }
}

TEST_F(FrontendColours, TheWeightScalesTheColourAndAlphaStaysFull) {
  struct Case {
    const char* what;
    float value[4];
    float r, g, b;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The fourth number is the weight: 0.4 at weight 0.5 gives 0.2. One non-finite number blackens
  // all three components, not just its own.
  const Case cases[] = {
      {"full weight", {0.2f, 0.4f, 0.8f, 1.0f}, 0.2f, 0.4f, 0.8f},
      {"half weight", {0.2f, 0.4f, 0.8f, 0.5f}, 0.1f, 0.2f, 0.4f},
      {"weight 0 gives opaque black", {0.2f, 0.4f, 0.8f, 0.0f}, 0.0f, 0.0f, 0.0f},
      {"a NaN component gives black", {nan, 0.4f, 0.8f, 1.0f}, 0.0f, 0.0f, 0.0f},
      {"an infinite weight gives black", {0.2f, 0.4f, 0.8f, inf}, 0.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 4; ++i) frontend_colour_tunables[7].value[i] = c.value[i];
    frontend_update();
    ExpectEntry(7, c.r, c.g, c.b, c.what);
  }
  // Compares addresses: an index outside the table yields entry 0 itself.
  EXPECT_EQ(frontend_colour(-1), frontend_colour(0));
  EXPECT_EQ(frontend_colour(26), frontend_colour(0));
}

TEST_F(FrontendColours, ANonFiniteTunableIsLoggedOnceForTheRun) {
  prismora::test::ScopedLogCapture capture;
  // The report comes once per run, so no other test in this process may make entry 16 non-finite
  // first; the test above uses entry 7.
  frontend_colour_tunables[16].value[1] = std::numeric_limits<float>::infinity();
  for (int frame = 0; frame < 3; ++frame) frontend_update();
  EXPECT_EQ(capture.Matching({"frontend_colour_16", "not finite"}).size(), 1u) << capture.All();
}

}  // namespace

namespace {

// The players' colours the front end draws with (the join page's slots and the HUD's rows) are
// the colours of their ships in the arena: the look records PlayerShip1..4 of the data source.
TEST_F(FrontendColours, ThePlayerColoursAreTheShipColours) {
  std::ifstream in(std::string(PRISMORA_SOURCE_DIR) + "/content/data/shapes/player.toml");
  ASSERT_TRUE(in.good());
  std::stringstream text;
  text << in.rdbuf();
  const std::string source = text.str();
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    const std::string header = "\n[PlayerShip" + std::to_string(n) + "]\n";
    const size_t start = source.find(header);
    ASSERT_NE(start, std::string::npos) << "no look record";
    // Searching from start + 1 skips the header's own line break. For the last record find returns
    // npos, and substr then cuts at the end of the text.
    const std::string record = source.substr(start, source.find("\n[", start + 1) - start);
    const std::regex colour(R"(\ncolour = \[([0-9.]+), ([0-9.]+), ([0-9.]+)\])");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(record, m, colour)) << "no colour in the look record";
    // Ships 1 to 4 correspond to tunables 12 to 15.
    const TunableVec4& t = frontend_colour_tunables[11 + n];
    // Group 0 is the whole match, so component c is in group c + 1.
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(t.default_value[c], std::stof(m[c + 1].str()));
  }
}

}  // namespace
