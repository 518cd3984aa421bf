// The renderer's look values and tunable defaults, each with its role.
#pragma once

#include <cstdint>
#include <numbers>

namespace title {

// ---- Levels and lines (glow geometry, views, camera) ---------------------------------------
// The high and low level of geometry, colour and matrices: the one and zero roles.
inline constexpr float kLevelHigh = 1.0f;
inline constexpr float kLevelLow = 0.0f;
// The w of the negative long edge of line quads (the line programs' falloff is 0 at |w| = 1).
inline constexpr float kEdgeLow = -1.0f;
// Added to squared lengths before the square root so a zero-length line stays finite.
inline constexpr double kLengthEpsilon = 1.0e-12;
// Colour scales of the glow lines, the text lines and the glow sprites.
inline constexpr float kGlowColourScale = 1.0f;
inline constexpr float kColourScale = 1.0f;
inline constexpr float kSpriteColourScale = 1.0f;

// ---- Vertex ring and quad batches ----------------------------------------------------------
inline constexpr uint32_t kVertexRingSize = 256;           // buffers created at start
inline constexpr uint32_t kVertexRingBufferBytes = 131072; // bytes per ring buffer
// Chunks one batch may hold: 1,048,576 glow quads. 256 (262,144 quads) dropped halo quads once a
// few thousand entities were drawn; a chunk record is 24 bytes, and the ring only grows (128 KB a
// buffer) while a frame really holds that many chunks.
inline constexpr uint32_t kQuadBatchMaxChunks = 1024;
inline constexpr uint32_t kLineChunkLimit = 4096;          // LineVertex per chunk (32 bytes)
inline constexpr uint32_t kSpriteChunkLimit = 4681;        // SpriteVertex per chunk (28 bytes)

// ---- Glow widths, Gaussian, glow spot, tints -----------------------------------------------
// Defaults of the tunables `glow_half_width` (half the core width and the cap unit of glow
// lines, world units) and `pickup_glow_half_width` (the same for pickups).
inline constexpr float kGlowHalfWidthDefault = 3.0f;
inline constexpr float kPickupGlowHalfWidthDefault = 2.0f;
// gaussian_weight = exp(-r^2 / (kGaussVarianceFactor s^2)) / sqrt(kGaussNormFactor s^2): the
// normal density's 2 and 2 pi.
inline constexpr double kGaussVarianceFactor = 2.0;
inline constexpr double kGaussNormFactor = 2.0 * std::numbers::pi;
// Glow spot sample grid x = i step - kLevelHigh (31 samples over -1..1), the factor to Gaussian
// coordinates and the Gaussian's sigma: the centre byte is 255 / sqrt(2 pi sigma^2), about 254,
// and scale / sigma near 4 leaves the edge bytes at 0 (no visible square).
inline constexpr float kGlowSpotStep = 2.0f / 30.0f;
inline constexpr float kGlowSpotScale = 1.5f;
inline constexpr double kGlowSpotSigma = 0.4;
// A Gaussian value (and a colour channel) to a byte.
inline constexpr float kByteScale = 255.0f;
// Red tint of `intensity_colour`; also the centring factor of text and views. Must stay 0.5.
inline constexpr float kTextHalf = 0.5f;
// Green tint of `intensity_colour`; also the free-look fine-move factor (below 1).
inline constexpr float kFreeLookBoost = 0.25f;

// ---- Stroke font ---------------------------------------------------------------------------
// Letter spacing (text units, not scaled) after every character followed by another.
inline constexpr float kTextSpacing = 0.15f;
// Spacing of the kerning pairs: A/V-like pairs close up, the wide-armed T, F and Y with A less
// so (kTextKernC, pinned by the camera, is the T-A, A-T and F-A spacing), W before a half-height
// run keeps a little air.
inline constexpr float kTextKernA = -0.05f;
inline constexpr float kTextKernB = 0.05f;
inline constexpr float kTextKernD = 0.0f;

// ---- Layout space of the curved HUD and front-end layers ----------------------------------
// The curved programs (0, 1, 17, 24) bend the flat layout around its centre with this radius;
// their GLSL holds the same numbers (title/render/shaders/geometry_programs.cpp), and the layout
// camera must look at the same 640 x 360 space.
inline constexpr float kLayoutCentreX = 320.0f;
inline constexpr float kLayoutCentreY = 180.0f;
inline constexpr float kLayoutWarpRadius = 750.0f;

// ---- Views and projection ------------------------------------------------------------------
// Field of view = kAngleUnit x kFovScale (radians) over `fov_divisor`, times `view_zoom` for the
// scene: 30 degrees at the defaults. The layout camera shares it, and the curved programs push the
// layout plane 430 units away, so a wide angle could not fill the screen with the layout.
inline constexpr float kAngleUnit = std::numbers::pi_v<float> / 180.0f;
inline constexpr float kFovScale = 30.0f;
// Every perspective view uses the 16:9 aspect, whatever the back-buffer size.
inline constexpr float kAspect = 16.0f / 9.0f;
inline constexpr float kFarPlane = 10000.0f;
// The scene and overlay cameras sit at z = kSceneEyeZ and look along -z (world y grows down the
// screen, so world text is upright); the look depth is a unit step, its square 1. At 30 degrees
// this distance shows about 924 world units from top to bottom.
inline constexpr float kSceneEyeZ = 1723.8f;
// The scene camera alone comes closer: at 30 degrees it shows 720 world units from top to bottom
// (1280 across), one pixel a unit at 720 rows, so the whole 1000 x 660 arena with its walls is on
// screen and every enemy (20 units across or more) spans at least 20 pixels. The overlay camera
// keeps kSceneEyeZ, which the front end's overlay shapes are laid out for.
inline constexpr float kSceneCameraZ = 1343.5f;
inline constexpr float kSceneLookDepth = -1.0f;
inline constexpr float kSceneLookDepthSq = 1.0f;
// The overlay camera: eye over the origin, unit look depth, the scene's field of view, so the
// overlays line up with the scene at zoom 1.
inline constexpr float kOverlayEyeXY = 0.0f;
inline constexpr double kOverlayLookDepthSq = 1.0;
inline constexpr float kOverlayFov = kAngleUnit * kFovScale;
// Layout model: scale 2 and w = 2 put layout point (x, y) at (x - 320, y - 180) in view space,
// the 640 x 360 layout centred on the layout camera's axis.
inline constexpr float kLayoutScale = 2.0f;
inline constexpr float kLayoutOffsetX = 2.0f * 320.0f;
inline constexpr float kLayoutOffsetY = 2.0f * 180.0f;
// The layout eye's default height: the curved programs move the layout's centre to z = -430
// (kLayoutCentreX - kLayoutWarpRadius), and 180 / tan(15 degrees) from there fills the 360
// layout rows at 30 degrees: 671.769 - 430.
inline constexpr float kLayoutWarpDepth = kLayoutCentreX - kLayoutWarpRadius;
inline constexpr float kLayoutEyeZDefault = 671.769145f + kLayoutWarpDepth;
inline constexpr float kLayoutEyeZMax = 4000.0f;
inline constexpr float kLayoutRangeMin = -1000.0f;
// Also the test patterns' grid unit in pixels (cell corners, row pitch of the hue grid, line
// starts): six rows of it must fit a 720-pixel frame, so it stays near 100.
inline constexpr float kLayoutRangeMax = 100.0f;
// Ranges of the projection tunables.
inline constexpr float kTunableRangeMax = 10.0f;
inline constexpr float kShiftMin = -10.0f;
// The scene view frees at most the top half of the screen for the scoreboard.
inline constexpr float kFitTopMax = 0.5f;
// Background view: arena space to clip space. The light map's window is the whole arena (half
// extents 500 x 330), the same span the grid mesh warps it over and the wall bands sample it on;
// the grid lines' program reads it back with the same mapping (x / 1000 + 0.5, 0.5 - y / 660).
inline constexpr float kLightMapHalfWidth = 500.0f;
inline constexpr float kLightMapHalfHeight = 330.0f;
inline constexpr float kBackgroundScaleX = 1.0f / kLightMapHalfWidth;
inline constexpr float kBackgroundScaleY = 1.0f / kLightMapHalfHeight;
// Screen view: 640 x 360 screen units to back-buffer pixels.
inline constexpr float kScreenScaleX = 1.0f / 640.0f;
inline constexpr float kScreenScaleY = 1.0f / 360.0f;
// Smallest zoom and field-of-view divisor used; zero or negative tunables are raised to it so
// the projection stays finite.
inline constexpr float kViewMinimum = 1.0e-3f;

// ---- Free-look camera ----------------------------------------------------------------------
// Stick dead zone: the magnitude below which a stick reads zero (also the rotation gain while LB
// is held). A stick exactly at rest takes kCoreExtension as its magnitude, which must stay below
// kTextRaise so a resting stick reads zero.
inline constexpr float kTextRaise = 0.25f;
inline constexpr float kCoreExtension = 0.125f;
// Above the dead zone the output grows to 1 at full deflection: 1 / (1 - kTextRaise).
inline constexpr float kDeadZoneScale = 1.0f / (1.0f - kTextRaise);
// A stick at or past full deflection reads this magnitude; also the top of the roll cosine for
// acos (must stay inside [-1, 1]).
inline constexpr float kBloomExpA = 1.0f;
// The value that replaces a roll cosine at or below kEdgeLow (inside [-1, 1]).
inline constexpr float kNormalFactor = -1.0f;
// Base translation step in world units per frame; RB multiplies the step by it again.
inline constexpr float kFreeLookStep = 4.0f;
// Gain of the sideways and forward translation; also the half-width factor of the wide lines
// and the scale of small capitals. Pinned by the font: small capitals sit on the baseline only
// while kTextRaise + kWideHalfFactor = 1.
inline constexpr float kWideHalfFactor = 0.75f;
static_assert(kTextRaise + kWideHalfFactor == 1.0f, "small capitals must end on the baseline");
// Rotation gain of the left stick (radians per frame), also the largest roll step per frame.
inline constexpr float kTextKernC = 0.05f;
// Roll (radians) the free camera tolerates before it is rolled back toward the world z axis, and
// the bounds of one roll step.
inline constexpr float kRollTolerance = 0.01f;
inline constexpr float kRollStepMin = -kTextKernC;
inline constexpr float kRollStepMinValue = -kTextKernC;
inline constexpr float kRollStepMaxValue = kTextKernC;

// ---- Draw queues ---------------------------------------------------------------------------
// Cap factor of every queued glow-line segment: the rectangle outlines' corners meet cleanly
// with a full cap.
inline constexpr float kQueuedCapFactor = 1.0f;
// Turns a grid-drawn screen rectangle's width and height into its cell counts (cols = 1 -
// trunc(width x this)): negative so a positive size gives at least one cell; one more cell every
// 32 layout units keeps the bent edges smooth.
inline constexpr float kRectCellsPerUnit = -1.0f / 32.0f;
// Largest cell count per side of a grid-drawn rectangle (more would not fit one inline block).
inline constexpr int32_t kScreenRectMaxCells = 64;

// ---- Test patterns (pixels of the scene surface, 1280 x 720) --------------------------------
// Grid of X marks: a cell's first corner is kCellStart + c kCellPitch across, its second
// kLayoutRangeMax + c kCellPitch; eight columns of 140 fill the width.
inline constexpr float kCellStart = 50.0f;
inline constexpr float kCellPitch = 140.0f;
// Width of the screen-space lines, in pixels: two, wide enough to see at a glance.
inline constexpr float kTestLineWidth = 2.0f;
// An unsigned 32-bit word times this lies in [0, 1].
inline constexpr float kRandomUnit = 0x1p-32f;
// Seed of the patterns' own generator (the game's generator is never drawn from).
inline constexpr uint32_t kTestPatternSeed = 0x7E57u;
// Pattern 1: the horizontal ramp's ends; pattern 2: the far end of the diagonal and its colour;
// pattern 3: the random lines' colour.
inline constexpr float kRampStartX = 100.0f;
inline constexpr float kRampEndX = 1180.0f;
inline constexpr float kRampY = 360.0f;
inline constexpr float kDiagonalEndX = 1280.0f;
inline constexpr float kDiagonalEndY = 720.0f;
inline constexpr float kDiagonalColour[4] = {1.0f, 1.0f, 1.0f, kLevelLow};
inline constexpr float kRandomLineColour[4] = {0.05f, 0.1f, 0.2f, kLevelLow};
// Pattern 5: a hue bar ends this far down its row; pattern 6: where the grey bars end.
inline constexpr float kHueBarEnd = 180.0f;
inline constexpr float kGreyBarEnd = 620.0f;
// Pattern 7 (layout units, 640 x 360): 36 centred lines from kTestTextTop, kTestTextStep apart.
inline constexpr float kTestTextCentreX = 320.0f;
inline constexpr float kTestTextTop = 6.0f;
inline constexpr float kTestTextStep = 9.6f;
inline constexpr float kTestTextScaleX = 5.0f;
inline constexpr float kTestTextScaleY = 7.0f;
inline constexpr int32_t kTestTextLines = 36;

// ---- Shape point lists ---------------------------------------------------------------------
// The angle that the `steps` steps of an arc cover: a full turn.
inline constexpr float kArcSpan = 2.0f * std::numbers::pi_v<float>;
// Bounds of one shape's flattening, so malformed data cannot make it run away: the segments of
// one arc, and the element visits of one shape (a group listing itself several times would
// otherwise grow as a power of its fan-out up to the depth limit).
inline constexpr int32_t kArcMaxSegments = 4096;
inline constexpr uint32_t kShapeMaxElementVisits = 65536;
// Elements nested deeper than this are dropped (levels 0 to 8 are drawn).
inline constexpr int32_t kShapeMaxDepth = 8;

// ---- Registry tunables: defaults and ranges ------------------------------------------------
// The construction of the globals passes these; the renderer reads the variables, never these.
// Ranges are registry metadata (nothing clamps to them). Flags take their on/off state from the
// construction table itself.
// Bloom of the scene and overlay images: a narrow blur per level, and a gather whose level
// weights fall by the falloff per exponent step, so the halo fades with distance.
inline constexpr float kBloomBlurSigmaDefault = 1.0f;
inline constexpr float kBloomBlurGainDefault = 1.0f;
inline constexpr float kBloomLevelFalloffDefault = 1.5f;
// Upper end of the weight-like ranges (bloom weights, blur gain, shadow registers).
inline constexpr float kTunableWeightMax = 2.0f;
// Composite: the scene at full weight with half its bloom, the overlay likewise.
inline constexpr float kCompositeBrightnessDefault = 1.0f;
inline constexpr float kSceneBloomWeightDefault = 0.5f;
inline constexpr float kOverlayWeightDefault = 1.0f;
inline constexpr float kOverlayBloomWeightDefault = 0.5f;
// The layers add light linearly; the composite takes the square root (1 / 2) for display, which
// the squaring sprite programs and the pre-compensated pictures expect.
inline constexpr float kDisplayGammaDefault = 2.0f;
// Shadow: no fade term, a floor of 0.75 (the background behind a bright overlay keeps 0.75^3 of
// its light) reached once the overlay's saturated channels sum to 2.
inline constexpr float kOverlayShadowScaleDefault = 0.0f;
inline constexpr float kOverlayShadowFloorDefault = 0.75f;
inline constexpr float kOverlayShadowMixDefault = 0.5f;
// Background layer: a wider blur than the scene's. The grid lines and the wall bands are lit only
// by this light map; the arena's resting light (world/arena_light.h) keeps it lit everywhere, so
// the mix keeps 80% of the warped previous frame: a light fades over about a quarter second and
// its trail is short, and a constant input settles at glow / (1 - warp) = 5 times itself. Keeping
// 95% (20 times) drew a stream of shots as a wide lit band and buried a standing enemy in its own
// lit patch of grid.
inline constexpr float kBackgroundBlurSigmaDefault = 2.0f;
inline constexpr float kBackgroundBlurGainDefault = 1.0f;
inline constexpr float kBackgroundBaseWeightDefault = 1.0f;
inline constexpr float kBackgroundBloomWeightDefault = 0.75f;
inline constexpr float kBackgroundGlowWeightDefault = 1.0f;
inline constexpr float kBackgroundWarpWeightDefault = 0.8f;
inline constexpr float kBackgroundWarpWeightMin = 0.0f;
// The most the light map may keep of itself as it draws: below 1, so every light fades, and low
// enough that the resting light settles at no more than 10 times itself (twice the default's),
// short of washing the lattice white.
inline constexpr float kBackgroundWarpWeightMax = 0.9f;
// The test-pattern selector: -1 draws the frame, 0..7 one pattern.
inline constexpr int32_t kTestPatternModeOff = -1;
inline constexpr int32_t kTestPatternModeMax = 7;
// Screenshots: 1..5 tiles per side; numbers 0..1000 in the file name.
inline constexpr int32_t kScreenshotTilesDefault = 1;
inline constexpr int32_t kScreenshotTilesMax = 5;
inline constexpr int32_t kScreenshotNumberMax = 1000;
// Wide lines: the base width of text strokes and panel frames, and the bounds of the overlay
// offsets and of the depth (layout units).
inline constexpr float kWideLineWidthDefault = 2.0f;
inline constexpr float kOverlayOffsetLimit = 100.0f;
inline constexpr float kWideLineDepthLimit = 1000.0f;

// ---- Render targets, bloom and the frame composition ---------------------------------------
// The background light map's size: one texel per world unit of the 600 x 400 area the grid
// program maps onto it.
inline constexpr int32_t kBackgroundMapWidth = 600;
inline constexpr int32_t kBackgroundMapHeight = 400;
// Exponents of the bloom level weights (falloff a0..a4 = kBloomExpA, kGaussVarianceFactor,
// kBloomExpC, kBloomExpD, kBloomExpE; gain b0..b4 = kGaussVarianceFactor, kBloomExpD, kBloomExpF,
// kBloomExpG, kBloomExpH). The falloff exponents rise so wider levels weigh less; the gain
// exponents rise by one per level because level k has been blurred k + 1 times.
inline constexpr double kBloomExpC = 2.5;
inline constexpr double kBloomExpD = 3.0;
inline constexpr double kBloomExpE = 3.5;
inline constexpr double kBloomExpF = 4.0;
inline constexpr double kBloomExpG = 5.0;
inline constexpr double kBloomExpH = 6.0;
// Smallest blur sigma used: a narrower blur is no blur, and zero would divide by zero.
inline constexpr float kBlurSigmaMinimum = 0.1f;
// Smallest blur gain, level falloff and display gamma used (each is a divisor or a power base).
inline constexpr float kBloomParamMinimum = 1.0e-3f;
// Line scale of the floating score texts (thinner than the front end's strokes).
inline constexpr float kFloatingTextLineScale = 0.75f;
// The diagnostic safe frame: 5% in from each edge of the back buffer.
inline constexpr float kSafeFrameLow = 0.05f;
inline constexpr float kSafeFrameHigh = 0.95f;
// The diagnostic object rings: green of a live object's ring, and the chord angle
// (kRingAngleUnit x ring_angle_step: 16 chords close the circle).
inline constexpr float kRingGreen = 10.0f;
inline constexpr float kRingAngleUnit = 2.0f * std::numbers::pi_v<float>;
inline constexpr float ring_angle_step = 1.0f / 16.0f;

}  // namespace title
