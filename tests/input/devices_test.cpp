// The input system on real SDL events: virtual game controllers (SDL's own virtual joysticks)
// and keyboard events, delivered as the window's message loop would deliver them.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "runtime/cvar/runtime_flags.h"
#include "runtime/input/input_system.h"
#include "runtime/kernel/xinput.h"
#include "runtime/ui/window.h"
#include "runtime/ui/windowed_app_context.h"

namespace zev::input {
namespace {

using kernel::XINPUT_GAMEPAD;
using kernel::XINPUT_STATE;

// Gives each test a window, an input system and SDL's controller support. Input arrives by two
// ways: Key hands an event straight to the input system, while changes to a virtual controller
// wait for Pump to carry them through SDL's queue. Reads go through GetState, and each read is a
// sample that can use up one step of the presses waiting to be shown, so the number of reads
// matters as much as their order.
class Devices : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(context_.Initialize());
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    window_ = ui::Window::Create(context_, "pads", 64, 64);
    ASSERT_TRUE(window_);
    // False asks for real devices, which makes pad 0 connected through the keyboard; the
    // DevicesOff tests pass true and find no pad.
    input_ = CreateDefaultInputSystem(false);
    ASSERT_TRUE(input_);
    input_->AttachWindow(window_.get());
    // Drains what start-up left in SDL's queue, so a test begins with only its own events.
    Pump();
  }
  // Controllers go first because Unplug pumps their removal into the input system, which must
  // still exist. The input system then goes before the window it was attached to.
  void TearDown() override {
    while (!joysticks_.empty()) Unplug(joysticks_.back());
    input_.reset();
    window_.reset();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }

  // Delivers every queued SDL event to the input system, as the message loop does.
  void Pump() {
    // Setting a virtual control only stores its value; this update turns the difference into an
    // event. Two changes to one button between updates would leave only the last one visible.
    SDL_JoystickUpdate();
    SDL_Event event;
    while (SDL_PollEvent(&event)) input_->HandleEvent(event);
  }

  // What a controller with motors was last asked to do.
  struct Motors {
    // Counts the requests, so a test can tell a single call from repeated ones with the same
    // strengths.
    int calls = 0;
    Uint16 low = 0, high = 0;
  };

  // Plugs in a virtual game controller, with motors when given where to record them; gives its
  // joystick (for moving its controls).
  SDL_Joystick* Plug(Motors* motors = nullptr) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    if (motors) {
      // SDL hands this pointer back to the callback below, which is a plain function pointer and
      // so cannot capture the record itself.
      desc.userdata = motors;
      desc.Rumble = [](void* userdata, Uint16 low, Uint16 high) {
        auto* m = static_cast<Motors*>(userdata);
        ++m->calls;
        m->low = low;
        m->high = high;
        return 0;
      };
    }
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // The controller has every axis and button of SDL's game controller enums, so the tests use
    // those enum values directly as raw control numbers.
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    EXPECT_NE(joystick, nullptr) << SDL_GetError();
    joysticks_.push_back(joystick);
    // Delivers the connection event before returning, so the slot is already taken when the caller
    // reads it. The order of Plug calls is therefore the order of slots.
    Pump();
    return joystick;
  }
  void Unplug(SDL_Joystick* joystick) {
    // Detaching needs a device index, and indices shift as devices come and go, so it is looked up
    // now rather than remembered from Plug. The lookup needs the joystick open, hence before the
    // close.
    const int index = DeviceIndexOf(joystick);
    SDL_JoystickClose(joystick);
    // TearDown loops until this list is empty, so the entry has to go here.
    std::erase(joysticks_, joystick);
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
    Pump();
  }
  // Matches by instance id, which stays with a device while its index may change. Gives -1 when
  // the joystick is no longer among the attached devices.
  static int DeviceIndexOf(SDL_Joystick* joystick) {
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
    }
    return -1;
  }
  // Takes effect at once, without Pump, and so overtakes controller events still in SDL's queue.
  // The zeroed event has repeat 0, which makes each key-down a fresh press.
  void Key(SDL_Scancode code, bool down) {
    SDL_Event event;
    SDL_zero(event);
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.scancode = code;
    input_->HandleEvent(event);
  }

  uint32_t Read(uint32_t user, XINPUT_STATE* state) { return input_->GetState(user, state); }
  // Each call takes a new sample and may move on to the next waiting press or release. Keep the
  // result in a variable when several fields of one moment are to be compared.
  XINPUT_GAMEPAD Pad(uint32_t user) {
    XINPUT_STATE state{};
    EXPECT_EQ(Read(user, &state), kernel::kErrorSuccess) << "pad " << user;
    return state.Gamepad;
  }
  // This samples the pad too, so calling it between a press and its check can use up a step.
  bool Connected(uint32_t user) {
    XINPUT_STATE state{};
    return Read(user, &state) == kernel::kErrorSuccess;
  }

  // Declared first and so destroyed last, after the window that was created from it.
  ui::SDLWindowedAppContext context_;
  std::unique_ptr<ui::Window> window_;
  std::unique_ptr<InputSystem> input_;
  std::vector<SDL_Joystick*> joysticks_;
};

// The keyboard does not use up slot 0: the first controller shares it, so the second lands in slot
// 1 and the third in slot 2.
TEST_F(Devices, ControllersFillTheSlotsInConnectionOrderAndAFreedSlotIsTakenAgain) {
  EXPECT_TRUE(Connected(0)) << "the keyboard drives pad 0";
  EXPECT_FALSE(Connected(1));
  SDL_Joystick* first = Plug();
  SDL_Joystick* second = Plug();
  SDL_Joystick* third = Plug();
  EXPECT_TRUE(Connected(1));
  EXPECT_TRUE(Connected(2));
  EXPECT_FALSE(Connected(3));

  // Each slot reads its own controller.
  SDL_JoystickSetVirtualButton(second, SDL_CONTROLLER_BUTTON_A, 1);
  Pump();
  EXPECT_EQ(Pad(1).wButtons, kernel::kXInputA);
  EXPECT_EQ(Pad(0).wButtons, 0);

  // Button A is still down when this controller goes, which is what gives the later check of the
  // fourth controller's buttons its meaning.
  Unplug(second);
  EXPECT_TRUE(Connected(0));
  EXPECT_FALSE(Connected(1));
  EXPECT_TRUE(Connected(2)) << "the third kept its slot";
  SDL_Joystick* fourth = Plug();
  EXPECT_TRUE(Connected(1)) << "the lowest free slot";
  EXPECT_EQ(Pad(1).wButtons, 0) << "the new controller, not the old one";
  (void)first;
  (void)third;
  (void)fourth;
}

TEST_F(Devices, AnUnpluggedPadReadsNotConnectedAndAtRestFromTheNextPoll) {
  // Fills slot 0, so that the pad under test gets slot 1, where no keyboard keeps the slot
  // connected after the unplug.
  Plug();
  SDL_Joystick* pad = Plug();  // slot 1
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_START, 1);
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 20000);
  Pump();
  EXPECT_EQ(Pad(1).wButtons, kernel::kXInputStart);
  Unplug(pad);
  XINPUT_STATE state;
  // Filled with junk, so the zeros expected below can only come from GetState writing them on the
  // failure path.
  std::memset(&state, 0xAB, sizeof(state));
  EXPECT_EQ(Read(1, &state), kernel::kErrorDeviceNotConnected);
  EXPECT_EQ(state.Gamepad, XINPUT_GAMEPAD{});
  EXPECT_EQ(state.dwPacketNumber, 0u);
}

TEST_F(Devices, ControllerAxesBecomeConsoleSticksAndTriggers) {
  Plug();
  SDL_Joystick* pad = Plug();  // slot 1
  // A virtual controller's trigger axes span the whole raw range: -32768 is released.
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
  Pump();
  // Confirms the baseline: each case below expects every field but its own to be zero.
  EXPECT_EQ(Pad(1), XINPUT_GAMEPAD{});
  struct Case {
    const char* what;
    SDL_GameControllerAxis axis;
    int16_t value;
    // The fields in order are buttons, left trigger, right trigger, left x, left y, right x and
    // right y. SDL counts y downwards and the console upwards, so 1000 becomes -1000; negating
    // -32768 would give 32768, too large for 16 bits, hence 32767. Triggers shrink to 0..255, with
    // raw 0, the middle, reading 127.
    XINPUT_GAMEPAD expected;
  } cases[] = {
      {"left x right", SDL_CONTROLLER_AXIS_LEFTX, 32767, {0, 0, 0, 32767, 0, 0, 0}},
      {"left y down is negative", SDL_CONTROLLER_AXIS_LEFTY, 1000, {0, 0, 0, 0, -1000, 0, 0}},
      {"left y full up saturates", SDL_CONTROLLER_AXIS_LEFTY, -32768, {0, 0, 0, 0, 32767, 0, 0}},
      {"right x left", SDL_CONTROLLER_AXIS_RIGHTX, -32768, {0, 0, 0, 0, 0, -32768, 0}},
      {"right y up", SDL_CONTROLLER_AXIS_RIGHTY, -200, {0, 0, 0, 0, 0, 0, 200}},
      {"left trigger full", SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, {0, 255, 0, 0, 0, 0, 0}},
      {"right trigger half way", SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0, {0, 0, 127, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SDL_JoystickSetVirtualAxis(pad, c.axis, c.value);
    Pump();
    EXPECT_EQ(Pad(1), c.expected);
    // Rest differs by kind: a stick rests at 0, but a trigger left at raw 0 would read 127 and
    // spoil the next case.
    const bool trigger = c.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || c.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    SDL_JoystickSetVirtualAxis(pad, c.axis, trigger ? -32768 : 0);
    Pump();
  }
}

// Two reads with no event between them must carry the same number, so a caller can use it to
// detect a change.
TEST_F(Devices, ThePacketNumberChangesOnlyWithTheState) {
  XINPUT_STATE a{}, b{}, c{};
  Read(0, &a);
  Read(0, &b);
  EXPECT_EQ(a.dwPacketNumber, b.dwPacketNumber);
  Key(SDL_SCANCODE_SPACE, true);
  Read(0, &c);
  EXPECT_NE(c.dwPacketNumber, b.dwPacketNumber);
}

// Keys drive a stick to 32767 or -32767, not -32768, so opposite arrows add up to exactly 0.
TEST_F(Devices, TheDefaultKeysDrivePadZero) {
  struct Case {
    const char* what;
    std::vector<SDL_Scancode> keys;
    XINPUT_GAMEPAD expected;
  } cases[] = {
      {"W and D: left stick up-right", {SDL_SCANCODE_W, SDL_SCANCODE_D}, {0, 0, 0, 32767, 32767, 0, 0}},
      {"arrows left and right cancel", {SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT}, {}},
      {"J and keypad 2: right stick", {SDL_SCANCODE_J, SDL_SCANCODE_KP_2}, {0, 0, 0, 0, 0, -32767, -32767}},
      {"Space and Escape: A and Start", {SDL_SCANCODE_SPACE, SDL_SCANCODE_ESCAPE},
       {kernel::kXInputA | kernel::kXInputStart, 0, 0, 0, 0, 0, 0}},
      {"shoulders and triggers", {SDL_SCANCODE_Q, SDL_SCANCODE_E, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT},
       {kernel::kXInputLeftShoulder | kernel::kXInputRightShoulder, 255, 255, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The keys go down without any release between them, so a single sample shows them all
    // together.
    for (auto key : c.keys) Key(key, true);
    EXPECT_EQ(Pad(0), c.expected);
    for (auto key : c.keys) Key(key, false);
    EXPECT_EQ(Pad(0), XINPUT_GAMEPAD{});
  }
}

TEST_F(Devices, KeyboardAndAControllerInSlotZeroAreMerged) {
  SDL_Joystick* pad = Plug();  // slot 0
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_B, 1);
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX, 5000);
  Pump();
  Key(SDL_SCANCODE_SPACE, true);
  Key(SDL_SCANCODE_W, true);
  // One sample holds both sources: the buttons are combined as bits, left y comes from W and right
  // x from the controller.
  const XINPUT_GAMEPAD merged = Pad(0);
  EXPECT_EQ(merged.wButtons, kernel::kXInputA | kernel::kXInputB);
  EXPECT_EQ(merged.sThumbLY, 32767);
  EXPECT_EQ(merged.sThumbRX, 5000) << "the keyboard leaves the right stick alone";
}

// Runs the same patterns through a key and a controller button. A press and its release each take
// a sample, so "dudu" reads held, released, held, released even though all four events came before
// the first read.
TEST_F(Devices, EveryPressBetweenTwoSamplesIsItsOwnPress) {
  Plug();
  SDL_Joystick* pad = Plug();  // slot 1
  struct Source {
    const char* what;
    uint32_t user;
    std::function<void(bool down)> press;
    uint16_t button;
  } sources[] = {
      {"a key", 0, [this](bool down) { Key(SDL_SCANCODE_RETURN, down); }, kernel::kXInputA},
      {"a pad button", 1,
       [pad](bool down) {
         SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_B, down ? 1 : 0);
         SDL_JoystickUpdate();  // each change is its own event, as a real pad sends them
       },
       kernel::kXInputB},
  };
  // Events between two samples ('d' down, 'u' up), then what the samples show ('H' held, '.'
  // released) until the input is at rest.
  struct Case {
    const char* what;
    const char* events;
    const char* samples;
  } cases[] = {
      {"a tap reads as held at the next sample and released at the one after", "du", "H."},
      {"two taps are two presses", "dudu", "H.H."},
      {"three taps are three presses over five samples", "dududu", "H.H.H."},
      {"a tap then a hold: the release between them shows", "dud", "H.HH"},
  };
  for (const auto& source : sources) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(source.what) + ": " + c.what);
      // A leftover step from the case before would shift every sample of this one, so each case
      // must start at rest.
      EXPECT_EQ(Pad(source.user).wButtons, 0);
      for (const char* e = c.events; *e; ++e) source.press(*e == 'd');
      // The controller's events are still in SDL's queue at this point; the key's have already
      // been handled.
      Pump();
      std::string shown;
      for (const char* s = c.samples; *s; ++s) {
        // Compares for equality, so a further button showing by mistake also reads as '.' and
        // fails the case.
        shown += Pad(source.user).wButtons == source.button ? 'H' : '.';
      }
      EXPECT_EQ(shown, c.samples);
      // Ends the hold of "dud". For the three taps the input is already up, and the read below is
      // the sixth sample, the one that shows the last release.
      source.press(false);
      Pump();
      EXPECT_EQ(Pad(source.user).wButtons, 0);
    }
  }
}

TEST_F(Devices, PressesOfDifferentKeysAndButtonsShowInTheOrderTheyWereMade) {
  SDL_Joystick* pad = Plug();  // slot 0, beside the keyboard
  // Both go through SDL's queue, as the message loop gets them, so they arrive in this order.
  const auto tap_key = [](SDL_Scancode key) {
    // Pushed to SDL's queue instead of using Key, which would overtake the controller's waiting
    // events and lose the order under test.
    for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
      SDL_Event event;
      SDL_zero(event);
      event.type = type;
      event.key.keysym.scancode = key;
      SDL_PushEvent(&event);
    }
  };
  const auto tap_b = [pad] {
    for (const Uint8 down : {1, 0}) {
      SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_B, down);
      // Updating after each change queues the down and the up separately; one update after both
      // would see no change.
      SDL_JoystickUpdate();
    }
  };
  // Taps between two samples, then what pad 0 shows at each sample: 'v' the left stick down (the
  // Down arrow), 'A', 'B', '-' nothing.
  struct Case {
    const char* what;
    std::vector<std::function<void()>> taps;
    const char* samples;
  } cases[] = {
      {"four Downs and a Return: four moves, then the choice",
       {[&] { tap_key(SDL_SCANCODE_DOWN); }, [&] { tap_key(SDL_SCANCODE_DOWN); },
        [&] { tap_key(SDL_SCANCODE_DOWN); }, [&] { tap_key(SDL_SCANCODE_DOWN); },
        [&] { tap_key(SDL_SCANCODE_RETURN); }},
       "v-v-v-v-A-"},
      {"Return and Space, both A, are two presses of A",
       {[&] { tap_key(SDL_SCANCODE_RETURN); }, [&] { tap_key(SDL_SCANCODE_SPACE); }}, "A-A-"},
      {"the pad's buttons and the keys keep one order",
       {tap_b, [&] { tap_key(SDL_SCANCODE_RETURN); }, tap_b}, "B-A-B-"},
      {"a key the map leaves unmapped holds nothing up",
       {[&] { tap_key(SDL_SCANCODE_Z); }, [&] { tap_key(SDL_SCANCODE_RETURN); }}, "A-"},
  };
  // Every tap of a case is queued before the one Pump, so the input system has to keep the order
  // itself until the samples are read.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& tap : c.taps) tap();
    Pump();
    std::string shown;
    // One sample per expected character. If two inputs showed in the same sample the word would
    // have two letters, such as "AB", and the comparison would fail.
    for (size_t i = 0; i < std::strlen(c.samples); ++i) {
      const XINPUT_GAMEPAD state = Pad(0);
      std::string word;
      if (state.sThumbLY < 0) word += 'v';
      if (state.wButtons & kernel::kXInputA) word += 'A';
      if (state.wButtons & kernel::kXInputB) word += 'B';
      shown += word.empty() ? "-" : word;
    }
    EXPECT_EQ(shown, c.samples);
  }
}

// The key is down at both ends of the gap, so comparing only the current state would miss the
// second press. The waiting release is shown first, then the press.
TEST_F(Devices, APressWhileHeldSinceTheLastSampleShowsItsRelease) {
  Key(SDL_SCANCODE_SPACE, true);
  EXPECT_EQ(Pad(0).wButtons, kernel::kXInputA);
  // Released and pressed again before the next sample: the title sees the release and the press.
  Key(SDL_SCANCODE_SPACE, false);
  Key(SDL_SCANCODE_SPACE, true);
  EXPECT_EQ(Pad(0).wButtons, 0);
  EXPECT_EQ(Pad(0).wButtons, kernel::kXInputA);
  // A key's auto-repeat is no press.
  SDL_Event repeat;
  SDL_zero(repeat);
  repeat.type = SDL_KEYDOWN;
  // SDL marks auto-repeat with this field. Taken as a press, it would make the next sample show a
  // release first, as above.
  repeat.key.repeat = 1;
  repeat.key.keysym.scancode = SDL_SCANCODE_SPACE;
  input_->HandleEvent(repeat);
  EXPECT_EQ(Pad(0).wButtons, kernel::kXInputA);
  Key(SDL_SCANCODE_SPACE, false);
  EXPECT_EQ(Pad(0).wButtons, 0);
}

TEST_F(Devices, TheScreensSampleThePadsApartFromTheTitle) {
  // Two taps of Y (R) and one of X (F): the title and the screens each see all of them.
  for (SDL_Scancode key : {SDL_SCANCODE_R, SDL_SCANCODE_R, SDL_SCANCODE_F}) {
    Key(key, true);
    Key(key, false);
  }
  // Counts changes from up to down over 8 samples. Two Y taps and one X tap need 6, one for each
  // press and release, so 8 reaches the end of them.
  auto count_presses = [](std::function<uint16_t()> sample, uint16_t button) {
    int presses = 0;
    bool was = false;
    for (int i = 0; i < 8; ++i) {
      const bool now = (sample() & button) != 0;
      if (now && !was) ++presses;
      was = now;
    }
    return presses;
  };
  EXPECT_EQ(count_presses([this] { return input_->ScreenButtons(0); }, kernel::kXInputY), 2);
  // Reading the screens' samples first must not use up the title's, so the same two presses are
  // still here.
  EXPECT_EQ(count_presses([this] { return Pad(0).wButtons; }, kernel::kXInputY), 2);
  // A screen coming up sees none of the presses made before it.
  Key(SDL_SCANCODE_F, true);
  Key(SDL_SCANCODE_F, false);
  // Showing a screen drops the presses waiting for the screens; the F tap just made must not act
  // on a screen that was not yet up.
  input_->SetSystemScreenShown(true);
  EXPECT_EQ(input_->ScreenButtons(0), 0);
  Key(SDL_SCANCODE_F, true);
  Key(SDL_SCANCODE_F, false);
  // Only the tap made after the screen came up arrives, held for one sample and released at the
  // next.
  EXPECT_EQ(input_->ScreenButtons(0), kernel::kXInputX);
  EXPECT_EQ(input_->ScreenButtons(0), 0);
  input_->SetSystemScreenShown(false);
}

TEST_F(Devices, TheScreensForgetTheKeysATextFieldTookAndKeepTheOnesTypedAfterIt) {
  input_->SetSystemScreenShown(true);
  // R and Return (still down) went to a text field, the Down tapped after it to the screen.
  Key(SDL_SCANCODE_R, true);
  Key(SDL_SCANCODE_R, false);
  Key(SDL_SCANCODE_RETURN, true);
  Key(SDL_SCANCODE_DOWN, true);
  Key(SDL_SCANCODE_DOWN, false);
  // The list names the keys to keep. Everything else waiting is removed and returned as buttons: R
  // gives Y and Return gives A, while Down stays for the next sample.
  EXPECT_EQ(input_->TakeScreenPresses(0, {SDL_SCANCODE_DOWN}),
            (std::vector<uint16_t>{kernel::kXInputY, kernel::kXInputA}))
      << "given up oldest first, each as its own press";
  // The checks look at these three bits only. To the screens the Down arrow is the d-pad's down,
  // while the title reads it as the left stick.
  constexpr uint16_t kSeen = kernel::kXInputA | kernel::kXInputY | kernel::kXInputDpadDown;
  EXPECT_EQ(input_->ScreenButtons(0) & kSeen, kernel::kXInputDpadDown);
  EXPECT_EQ(input_->ScreenButtons(0) & kSeen, 0) << "the Return the field took is never held";
  // Return was still held when its press was taken. It stays hidden until this release, after
  // which the next press counts again.
  Key(SDL_SCANCODE_RETURN, false);
  EXPECT_EQ(input_->ScreenButtons(0) & kSeen, 0);
  Key(SDL_SCANCODE_RETURN, true);
  EXPECT_EQ(input_->ScreenButtons(0) & kSeen, kernel::kXInputA) << "a new press counts";
  input_->SetSystemScreenShown(false);
}

TEST_F(Devices, ATapWhileTheInputIsNotActiveIsNotKeptForLater) {
  auto active = std::make_shared<bool>(false);
  // The lambda holds its own share of the flag, so the flag lives as long as the callback does.
  input_->SetActiveCallback([active] { return *active; });
  Key(SDL_SCANCODE_RETURN, true);
  Key(SDL_SCANCODE_RETURN, false);
  // The tap is dropped, not delayed: the read after activation must also find nothing.
  EXPECT_EQ(Pad(0).wButtons, 0);
  *active = true;
  Key(SDL_SCANCODE_W, false);  // any event asks the callback again
  EXPECT_EQ(Pad(0).wButtons, 0) << "the overlay had that press";
}

// No key-up is sent here, so the focus event alone has to bring Space to rest.
TEST_F(Devices, LosingTheFocusReleasesHeldKeys) {
  Key(SDL_SCANCODE_SPACE, true);
  SDL_Event event;
  SDL_zero(event);
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  input_->HandleEvent(event);
  EXPECT_EQ(Pad(0).wButtons, 0);
}

TEST_F(Devices, WhileTheInputIsNotActivePadsReadAtRestButStayConnected) {
  // The callback outlives this body (the fixture's tear-down still delivers events).
  auto active = std::make_shared<bool>(false);
  input_->SetActiveCallback([active] { return *active; });
  SDL_Joystick* pad = Plug();
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_X, 1);
  Pump();
  // Pressed while inactive and kept down. Unlike a finished tap, which is forgotten, a key still
  // held is seen once the input becomes active.
  Key(SDL_SCANCODE_D, true);
  EXPECT_EQ(Pad(0), XINPUT_GAMEPAD{});
  *active = true;
  Key(SDL_SCANCODE_W, true);  // any event asks the callback again
  const XINPUT_GAMEPAD live = Pad(0);
  // The controller's X was also pressed while inactive and is still down, so held buttons follow
  // the same rule as held keys.
  EXPECT_EQ(live.wButtons, kernel::kXInputX);
  EXPECT_EQ(live.sThumbLX, 32767) << "keys pressed while inactive count once active";
}

// Success means that the pad is connected, not that it can shake: the keyboard's pad and a
// controller without motors accept the request too.
TEST_F(Devices, RumbleReachesPadsWithMotorsAndIsAcceptedForEveryConnectedPad) {
  const kernel::XINPUT_VIBRATION vibration{30000, 1000};
  EXPECT_EQ(input_->SetState(0, vibration), kernel::kErrorSuccess) << "keyboard pad";
  EXPECT_EQ(input_->SetState(1, vibration), kernel::kErrorDeviceNotConnected);
  // These two take slots 0 and 1, which puts the controller with motors in slot 2.
  Plug();
  Plug();
  EXPECT_EQ(input_->SetState(1, vibration), kernel::kErrorSuccess) << "a pad without motors";
  Motors motors;
  Plug(&motors);
  EXPECT_EQ(input_->SetState(2, vibration), kernel::kErrorSuccess);
  // One SetState makes one request to the motors, with both strengths passed on unscaled.
  EXPECT_EQ(motors.calls, 1);
  EXPECT_EQ(motors.low, 30000);
  EXPECT_EQ(motors.high, 1000);
}

// Builds its own system because the fixture turns devices on. Pad 0 is part of the loop, so the
// keyboard must not connect it either.
TEST(DevicesOff, WithoutDevicesNoPadIsConnected) {
  ui::SDLWindowedAppContext context;
  ASSERT_TRUE(context.Initialize());
  auto window = ui::Window::Create(context, "pads", 64, 64);
  auto input = CreateDefaultInputSystem(true);
  ASSERT_TRUE(input);
  input->AttachWindow(window.get());
  kernel::XINPUT_STATE state{};
  for (uint32_t user = 0; user < 4; ++user) {
    EXPECT_EQ(input->GetState(user, &state), kernel::kErrorDeviceNotConnected);
  }
}

// XInputGetState is given no input system, so which one answers depends on those alive. The inner
// one takes over while it exists, and its destruction hands the role back to the earlier one.
TEST(DevicesOff, ThePadServiceAsksTheNewestInputSystem) {
  ui::SDLWindowedAppContext context;
  ASSERT_TRUE(context.Initialize());
  auto window = ui::Window::Create(context, "pads", 64, 64);
  auto with_keyboard = CreateDefaultInputSystem(false);
  with_keyboard->AttachWindow(window.get());
  kernel::XINPUT_STATE state{};
  EXPECT_EQ(kernel::XInputGetState(0, &state), kernel::kErrorSuccess);
  {
    auto without = CreateDefaultInputSystem(true);
    EXPECT_EQ(kernel::XInputGetState(0, &state), kernel::kErrorDeviceNotConnected);
  }
  EXPECT_EQ(kernel::XInputGetState(0, &state), kernel::kErrorSuccess);
  with_keyboard.reset();
  // With no input system left, the call still answers, with not connected.
  EXPECT_EQ(kernel::XInputGetState(0, &state), kernel::kErrorDeviceNotConnected);
}

}  // namespace
}  // namespace zev::input
