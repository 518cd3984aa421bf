// The sign-in screen driven by pads: the pad that confirms gets the chosen profile; profiles made
// without a name take the language's word for a player.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "tests/ui/ui_test_support.h"
#include "runtime/kernel/xinput.h"
#include "runtime/online/online_service.h"
#include "runtime/online/profile_file.h"
#include "runtime/ui/imgui_drawer.h"
#include "runtime/ui/signin_dialog.h"
#include "tests/support/e2e.h"

namespace signin_pad_test {

namespace k = zev::kernel;

// Works on SigninApplyPresses directly, with no window, drawer or frames: each call takes one
// pad's newly pressed buttons, acts on the service and the selection, and returns the line to
// show. The pad number decides who gets signed in, while the selection is shared by all four pads.
TEST(SigninPad, ThePadThatConfirmsGetsTheProfileAndNewOnesTakeTheLanguagesName) {
  prismora::test::TempDir root;
  zev::online::OnlineServiceOptions options;
  options.user_data_root = root.path();
  options.system_user_name = "First";
  zev::online::OnlineService service(options);
  const uint64_t second = service.CreateProfile("Second", true);
  zev::ui::SystemScreenLook look;
  // A word this returns as an empty string stays English: "New profile" and "Not signed in" have
  // no entry here, yet the expected lines below contain them unchanged.
  look.translate = [](std::string_view english) {
    if (english == "Player") return std::string("Spieler");
    if (english == "Controller") return std::string("Controller");
    return std::string();
  };
  // Carried from step to step, so the order of the steps matters: 0, then 1 after Down, still 1
  // after A, 2 when Y chooses the new profile, and 1 after Up.
  int selected = 0;
  struct Step {
    const char* what;
    uint32_t pad;
    uint16_t pressed;
    const char* done;
  };
  // Pads are counted from 0 in the calls and from 1 in the text, so pad 2 reads as "Controller 3".
  // The new profile is the third in the list, hence "Spieler 3".
  const Step steps[] = {
      {"pad 3 moves the choice down", 3, k::kXInputDpadDown, ""},
      {"pad 2 confirms: the chosen profile signs in there, named as players count pads", 2,
       k::kXInputA, "Controller 3: Second"},
      {"Y on pad 1 makes a profile in the language's name and chooses it", 1, k::kXInputY,
       "New profile: Spieler 3"},
      {"up wraps nowhere from the middle", 0, k::kXInputDpadUp, ""},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(zev::ui::SigninApplyPresses(selected, service, look, s.pad, s.pressed), s.done);
  }
  EXPECT_EQ(selected, 1);
  const auto profiles = service.Profiles();
  // Stops the test here if the count is off, since the next line indexes the third profile.
  ASSERT_EQ(profiles.size(), 3u);
  EXPECT_EQ(profiles[2].name, "Spieler 3");
  // Found by xuid rather than by position, so the check follows the profile itself.
  for (const auto& p : profiles) {
    if (p.xuid == second) {
      EXPECT_EQ(p.pad, 2);
    }
  }
  // X on pad 2 signs that pad's profile out.
  EXPECT_EQ(zev::ui::SigninApplyPresses(selected, service, look, 2, k::kXInputX),
            "Controller 3: Not signed in");
  // The returned text alone would not prove the sign-out; the service must also report no user on
  // pad 2.
  k::XUID xuid = 0;
  EXPECT_EQ(service.GetXuid(2, &xuid), k::kErrorNoSuchUser);
}

TEST(SigninPad, AFirstProfileWithoutASystemUserNameTakesTheDefaultName) {
  struct Case {
    const char* default_name;
    const char* system_user;
    const char* name;
  };
  // A usable system user name wins over the default, as "ada" does over "Joueur". A name of
  // control characters only counts as none, so "Giocatore" is taken.
  const Case cases[] = {{"Spieler", "", "Spieler"},
                        {"", "", "Player"},
                        {"Joueur", "ada", "ada"},
                        {"Giocatore", "\x01\x02", "Giocatore"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.default_name);
    // A new root for each case, because a first profile is only made where no earlier case has
    // left one.
    prismora::test::TempDir root;
    zev::online::OnlineServiceOptions options;
    options.user_data_root = root.path();
    options.system_user_name = c.system_user;
    options.default_profile_name = c.default_name;
    zev::online::OnlineService service(options);
    const auto profiles = service.Profiles();
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(profiles[0].name, c.name);
  }
}

// Feeds keys straight to the drawer, which has no window here, and checks the name the service
// holds after each tap. The steps build on one another, as each rename starts from the name the
// last one kept.
TEST(SigninKeyboard, F2RenamesTheChosenProfileAndEscapeLeavesItWithoutClosingTheScreen) {
  prismora::test::TempDir root;
  zev::online::OnlineServiceOptions options;
  options.user_data_root = root.path();
  options.system_user_name = "First";
  zev::online::OnlineService service(options);
  zev::ui::ImGuiDrawer drawer(nullptr, 64);
  int closes = 0;
  // The callback only counts, so the screen outlives its own close and can be checked afterwards.
  // It is declared after the drawer and the service it points to, and so is destroyed before them.
  zev::ui::SigninDialog screen(&drawer, &service, nullptr, [&] { ++closes; });
  // A press and release of `scancode` before a frame, `typed` arriving with it, then a frame more.
  auto tap = [&](SDL_Scancode scancode, const char* typed = "") {
    prismora::test::FeedKey(drawer, scancode, true);
    // FeedKey sends no character, so a letter's text is fed separately, between its down and its
    // up as a keyboard delivers it.
    if (typed[0] != '\0') prismora::test::FeedText(drawer, typed);
    prismora::test::FeedKey(drawer, scancode, false);
    drawer.Draw(1280, 720);
    drawer.Draw(1280, 720);
  };
  struct Step {
    const char* what;
    SDL_Scancode scancode;
    const char* typed;
    // The name stored in the service, not the text being edited: after "2" is typed it is still
    // "First", and becomes "2" only with Return.
    const char* name;
  };
  const Step steps[] = {
      {"F2 starts the rename with the old name selected", SDL_SCANCODE_F2, "", "First"},
      {"the first letter typed replaces the selected name", SDL_SCANCODE_2, "2", "First"},
      {"Return keeps it", SDL_SCANCODE_RETURN, "", "2"},
      {"F2 again", SDL_SCANCODE_F2, "", "2"},
      {"Left drops the selection at its start", SDL_SCANCODE_LEFT, "", "2"},
      {"typed before the old name", SDL_SCANCODE_X, "x", "2"},
      {"kept", SDL_SCANCODE_RETURN, "", "x2"},
      {"F2, then Backspace clears the selected name", SDL_SCANCODE_F2, "", "x2"},
      {"cleared", SDL_SCANCODE_BACKSPACE, "", "x2"},
      {"typed", SDL_SCANCODE_Y, "y", "x2"},
      {"Escape leaves the name as it was", SDL_SCANCODE_ESCAPE, "", "x2"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    tap(s.scancode, s.typed);
    ASSERT_EQ(service.Profiles().size(), 1u);
    EXPECT_EQ(service.Profiles()[0].name, s.name);
  }
  EXPECT_EQ(closes, 0) << "the Escape that ended the rename does not close the screen";
  tap(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(closes, 1) << "out of a rename, Escape closes it";
}

// Exercises the field alone, without a screen. Start selects the whole name, so the first key
// decides whether the old text is replaced, cleared or kept.
TEST(SigninKeyboard, TheNameFieldEditsAsATextFieldDoesAndStopsAtTheLimit) {
  // Keys: a letter is typed, < Left, > Right, H Home, E End, ^ Backspace, ! Delete.
  struct Case {
    const char* what;
    const char* start;
    const char* keys;
    const char* text;
    // The number of characters before the caret, from 0 to the length of the text.
    size_t caret;
  };
  // In "<>^!" on "Ada", Left puts the caret at 0, Right at 1, Backspace removes the A and Delete
  // the d, leaving "a" with the caret at 0. "Player 1" has 8 characters, so 7 of the 11 letters
  // fit and the field stops at 15.
  const Case cases[] = {
      {"typing replaces the selected name", "Ada", "bo", "bo", 2},
      {"Backspace clears the selection", "Ada", "^", "", 0},
      {"Delete clears the selection", "Ada", "!", "", 0},
      {"Left drops the caret at the start", "Ada", "<z", "zAda", 1},
      {"Right drops it at the end", "Ada", ">z", "Adaz", 4},
      {"Backspace and Delete either side of the caret", "Ada", "<>^!", "a", 0},
      {"Home and End", "Ada", "HqEz", "qAdaz", 5},
      {"letters past the limit are not taken", "Player 1", ">abcdefghijk", "Player 1abcdefg", 15},
      {"nor in the middle of a full name", "Player 1abcdefg", "Hxy", "Player 1abcdefg", 0},
      {"typing over a full name starts afresh", "Player 1abcdefg", "z", "z", 1},
      {"an empty name has nothing to select", "", "k", "k", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zev::ui::NameField field;
    field.Start(c.start);
    // H and E are always commands here, so a case can't type those two capitals.
    for (const char* k = c.keys; *k; ++k) {
      switch (*k) {
        case '<': field.Left(); break;
        case '>': field.Right(); break;
        case 'H': field.Home(); break;
        case 'E': field.End(); break;
        case '^': field.Backspace(); break;
        case '!': field.Delete(); break;
        default: field.Type(*k); break;
      }
    }
    EXPECT_EQ(field.text, c.text);
    EXPECT_EQ(field.caret, c.caret);
    // Checked after every case, so full() has to be false for short names as well as true at the
    // limit.
    EXPECT_EQ(field.full(), field.text.size() == zev::online::kProfileNameMaxChars);
  }
}

}  // namespace signin_pad_test
