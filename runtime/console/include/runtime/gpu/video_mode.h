// The console's video-mode query. The mode is high definition at 60 Hz unless the test flags fake
// a standard-definition or a 50 Hz PAL display.
#pragma once

#include <cstdint>

constexpr uint32_t XC_VIDEO_STANDARD_NTSC_M = 1;
constexpr uint32_t XC_VIDEO_STANDARD_NTSC_J = 2;
constexpr uint32_t XC_VIDEO_STANDARD_PAL_I = 3;

struct XVIDEO_MODE {
  uint32_t dwDisplayWidth;
  uint32_t dwDisplayHeight;
  uint32_t fIsInterlaced;
  uint32_t fIsWideScreen;
  uint32_t fIsHiDef;
  float RefreshRate;  // Hz
  uint32_t VideoStandard;
};

// Fills `mode` from the current flags: 1280 x 720 wide-screen HD at 60 Hz (NTSC-M) by default;
// `video_fake_sd` gives 640 x 480 standard definition; `video_fake_pal` gives PAL at 50 Hz.
void XGetVideoMode(XVIDEO_MODE* mode);
