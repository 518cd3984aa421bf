/*
 * Fills in the video mode from two flags, one for standard definition and one for PAL.
 */
#include "runtime/gpu/video_mode.h"

#include "runtime/cvar/runtime_flags.h"

void XGetVideoMode(XVIDEO_MODE* mode) {
  if (mode == nullptr) return;
  const bool sd = cvars::video_fake_sd;
  const bool pal = cvars::video_fake_pal;
  *mode = {};
  mode->dwDisplayWidth = sd ? 640 : 1280;
  // PAL alters the height only in SD, 576 instead of 480.
  mode->dwDisplayHeight = sd ? (pal ? 576 : 480) : 720;
  mode->fIsInterlaced = 0;
  mode->fIsWideScreen = sd ? 0 : 1;
  mode->fIsHiDef = sd ? 0 : 1;
  mode->RefreshRate = pal ? 50.0f : 60.0f;
  mode->VideoStandard = pal ? XC_VIDEO_STANDARD_PAL_I : XC_VIDEO_STANDARD_NTSC_M;
}
