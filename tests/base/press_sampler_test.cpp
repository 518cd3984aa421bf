#include "runtime/base/press_sampler.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace zev {
namespace {

// Inputs by letter: D (Down), R (Return), W (a key held for movement).
constexpr char kNames[] = "DRW";

size_t InputOf(char letter) {
  return static_cast<size_t>(std::string(kNames).find(static_cast<char>(std::toupper(letter))));
}

// Plays a script on a sampler and gives what each sample showed, one word per sample: the letters
// of the inputs shown held, or '-' for none. Script: an upper-case letter is its input going down,
// a lower-case one going up, '!' before a letter a down the reader does not take, '~' before a
// letter that input forgotten, '#' every owed press forgotten, '|' a sample.
std::string Play(const std::string& script, bool chords = true) {
  PressSampler sampler(3, chords);
  std::string shown;
  for (size_t i = 0; i < script.size(); ++i) {
    const char c = script[i];
    if (c == '|') {
      sampler.Sample();
      std::string word;
      for (size_t input = 0; input < 3; ++input) {
        if (sampler.shown(input)) word += kNames[input];
      }
      shown += (shown.empty() ? "" : " ") + (word.empty() ? std::string("-") : word);
    } else if (c == '#') {
      sampler.ForgetOwed();
    } else if (c == '!') {
      sampler.Press(InputOf(script[++i]), false);
    } else if (c == '~') {
      sampler.Forget(InputOf(script[++i]));
    } else if (std::isupper(static_cast<unsigned char>(c))) {
      sampler.Press(InputOf(c));
    } else {
      sampler.Release(InputOf(c));
    }
  }
  return shown;
}

TEST(PressSampler, PressesShowOneASampleInTheOrderTheyWereMade) {
  struct Case {
    const char* what;
    const char* script;
    const char* samples;
  } cases[] = {
      {"a tap shows held at the next sample and released at the one after", "Dd||", "D -"},
      {"four Downs and a Return inside one frame: the moves, then the choice",
       "DdDdDdDdRr||||||||||", "D - D - D - D - R -"},
      {"the same keys a frame apart", "Dd|Dd|Dd|Dd|Rr||||||", "D - D - D - D - R -"},
      {"a release shows between presses of different keys too (two keys may give one button)",
       "DdRrDd||||||", "D - R - D -"},
      {"a key held through a burst of taps stays held", "WDdDd|||||w|", "W W DW W DW -"},
      {"a press waits behind an earlier one: its input reads released until its turn",
       "R|rDdR|||||r|", "R - D - R R -"},
      {"a tap then a hold: the release between them shows", "Dd D||||", "D - D D"},
      {"a key's auto-repeat is no press", "DD|d|", "D -"},
      {"keys pressed together and still down show together", "WD|dw|", "DW -"},
      {"a tap shows alone, before the chord that follows it", "RrWD|||", "R - DW"},
      {"a held key then a tap: the tap waits its turn", "WDd|||", "W W DW"},
      {"a press the reader does not take reads held while down, and is not played out",
       "!R Dd|r||", "DR - -"},
      {"a forgotten input loses its presses; the others keep their order",
       "DdRrDd~D||", "R -"},
      {"forgetting every owed press keeps what is down now", "DdR#||r|", "R R -"},
      // Samples with nothing down, owed or shown change nothing; what follows them shows as
      // after any other sample.
      {"a tap after quiet samples", "|||Dd||", "- - - D -"},
      {"a key held through samples, then quiet", "W|||w|||", "W W W - - -"},
      {"a key forgotten while held reads released, then presses again", "W|~W||W|", "W - - W"},
      {"a down the reader does not take shows held, its release quiet", "!W||w||", "W W - -"},
      {"a chord let go one key at a time, then a press", "WD|d|w||D|", "DW W - - D"},
      {"owed presses forgotten leave the samples quiet", "DdRr#||D|", "- - D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string script;
    for (const char* s = c.script; *s; ++s) {
      if (*s != ' ') script += *s;
    }
    EXPECT_EQ(Play(script), c.samples);
  }
}

TEST(PressSampler, WithoutChordsAPressMadeWhileAnotherIsDownStillShowsAfterIt) {
  // Fast typing rolls over: the next key goes down before the last comes up. A list's reader
  // must see the presses one after another, in order, never as one sample.
  struct Case {
    const char* what;
    const char* script;
    const char* samples;
  } cases[] = {
      {"a key pressed while another is down shows in the next sample but one", "WD|||dw|",
       "W W DW -"},
      {"Down rolled over into Return: the move, then the choice", "DR d r|||||", "D - R - -"},
      {"three keys rolled over and still down", "WDR|||||", "W W DW DW DRW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string script;
    for (const char* s = c.script; *s; ++s) {
      if (*s != ' ') script += *s;
    }
    EXPECT_EQ(Play(script, false), c.samples);
  }
}

TEST(PressSampler, ABurstPastTheLimitIsCutAndTheSamplerSettles) {
  PressSampler sampler(2);
  for (size_t i = 0; i < PressSampler::kMaxOwedPresses + 5; ++i) {
    sampler.Press(i % 2);
    sampler.Release(i % 2);
  }
  size_t presses = 0;
  bool was[2] = {false, false};
  for (size_t sample = 0; sample < 4 * PressSampler::kMaxOwedPresses; ++sample) {
    sampler.Sample();
    for (size_t input = 0; input < 2; ++input) {
      if (sampler.shown(input) && !was[input]) ++presses;
      was[input] = sampler.shown(input);
    }
  }
  EXPECT_EQ(presses, PressSampler::kMaxOwedPresses);
  EXPECT_FALSE(sampler.owes_presses());
  EXPECT_FALSE(sampler.shown(0) || sampler.shown(1));
}

}  // namespace
}  // namespace zev
