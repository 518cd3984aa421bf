// The sign-in screen driven by pads: the pad that confirms gets the chosen profile.
#include <gtest/gtest.h>

#include "runtime/kernel/xinput.h"
#include "runtime/online/online_service.h"
#include "runtime/ui/signin_dialog.h"
#include "tests/support/e2e.h"

namespace signin_pad_test {

namespace k = zev::kernel;

TEST(SigninPad, ThePadThatConfirmsGetsTheProfile) {
  prismora::test::TempDir root;
  zev::online::OnlineServiceOptions options;
  options.user_data_root = root.path();
  options.system_user_name = "First";
  zev::online::OnlineService service(options);
  const uint64_t second = service.CreateProfile("Second", true);
  zev::ui::SigninPadState state;
  struct Step {
    const char* what;
    uint32_t pad;
    uint16_t buttons;
    bool closes;
  };
  const Step steps[] = {
      {"pad 3 moves the choice down", 3, k::kXInputDpadDown, false},
      {"held, it does not move again", 3, k::kXInputDpadDown, false},
      {"released", 3, 0, false},
      {"pad 2 confirms: the chosen profile signs in there", 2, k::kXInputA, false},
      {"pad 1 presses B: the screen closes", 1, k::kXInputB, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(zev::ui::SigninApplyPad(state, service, s.pad, s.buttons, nullptr), s.closes);
  }
  EXPECT_EQ(state.selected, 1);
  for (const auto& p : service.Profiles()) {
    if (p.xuid == second) {
      EXPECT_EQ(p.pad, 2);
    }
  }
  // X on pad 2 signs that pad's profile out.
  zev::ui::SigninApplyPad(state, service, 2, 0, nullptr);
  zev::ui::SigninApplyPad(state, service, 2, k::kXInputX, nullptr);
  k::XUID xuid = 0;
  EXPECT_EQ(service.GetXuid(2, &xuid), k::kErrorNoSuchUser);
}

}  // namespace signin_pad_test
