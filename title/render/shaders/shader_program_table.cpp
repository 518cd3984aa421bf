// The table of the 26 programs: vertex layout, stride and shaders of each, in index order.
#include "render/shaders/shader_program.h"
#include "render/shaders/shader_sources.h"

namespace title {
namespace {

using namespace shader_sources;

// `LineVertex`: position (x, y, z, edge parameter) and colour.
constexpr D3DVERTEXELEMENT9 kLineElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0, 0},
    {0, 16, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_COLOR, 0, 0},
    D3DDECL_END()};
// Two FLOAT4 elements of 16 bytes each, so 16 + 16 = 32. The stride has to equal the last
// element's offset plus its size, and changes together with the element list; otherwise every
// vertex after the first is read from the wrong place.
constexpr uint32_t kLineStride = 32;

// Grid and wall vertex: three floats and four floats, read differently by each program.
constexpr D3DVERTEXELEMENT9 kGridElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0, 0},
    {0, 12, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_COLOR, 0, 0},
    D3DDECL_END()};
// 12 bytes of position and 16 of colour make 28.
constexpr uint32_t kGridStride = 28;

// Screen quad: position (x, y) and texture coordinate (u, v).
constexpr D3DVERTEXELEMENT9 kQuadElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_POSITION, 0, 0},
    {0, 8, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0, 0},
    D3DDECL_END()};
// Two FLOAT2 elements of 8 bytes each.
constexpr uint32_t kQuadStride = 16;

// Mesh vertex: position and a normal no shader reads.
constexpr D3DVERTEXELEMENT9 kMeshElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0, 0},
    D3DDECL_END()};
// 12 + 12: the unread normal still occupies its bytes in each vertex, so it counts towards the
// stride.
constexpr uint32_t kMeshStride = 24;

// Point vertex: position and colour (r, g, b).
constexpr D3DVERTEXELEMENT9 kPointElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_COLOR, 0, 0},
    D3DDECL_END()};
// Equal to kMeshStride, but the second element is bound as colour here and as normal there, so the
// two layouts are not interchangeable.
constexpr uint32_t kPointStride = 24;

// `SpriteVertex`: position (x, y), texture coordinate (u, v), colour (r, g, b).
constexpr D3DVERTEXELEMENT9 kSpriteElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_POSITION, 0, 0},
    {0, 8, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0, 0},
    {0, 16, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_COLOR, 0, 0},
    D3DDECL_END()};
// 8 + 8 + 12 = 28. The grid vertex has the same size with other offsets, so a matching stride does
// not prove a matching layout.
constexpr uint32_t kSpriteStride = 28;

// A program's index is its row here, so moving or inserting a row changes what each later index
// returns. A row pairs a layout with the vertex shader that reads it and with that layout's own
// stride. Shaders are shared between rows: kCurvedLineVs serves the core, halo and fill programs,
// so an edit to one source can reach several programs. With too few rows the array would still
// compile and end in zeroed entries; too many do not compile.
const ShaderProgramSource kPrograms[kShaderProgramCount] = {
    {"curved_line_core_program", kLineElements, kCurvedLineVs, kLineCorePs, kLineStride},
    {"curved_line_halo_program", kLineElements, kCurvedLineVs, kLineHaloPs, kLineStride},
    {"grid_program", kGridElements, kGridVs, kGridPs, kGridStride},
    {"texture_copy_program", kQuadElements, kScreenQuadVs, kTextureCopyPs, kQuadStride},
    {"inverted_level_mix_program", kQuadElements, kScreenQuadVs, kInvertedLevelMixPs,
     kQuadStride},
    {"composite_program", kQuadElements, kScreenQuadVs, kCompositePs, kQuadStride},
    {"blur_horizontal_program", kQuadElements, kScreenQuadVs, kBlurHorizontalPs, kQuadStride},
    {"blur_vertical_program", kQuadElements, kScreenQuadVs, kBlurVerticalPs, kQuadStride},
    {"particle_program", kLineElements, kLineVs, kParticlePs, kLineStride},
    {"downsample_program", kQuadElements, kScreenQuadVs, kDownsamplePs, kQuadStride},
    {"downsample_wide_program", kQuadElements, kScreenQuadVs, kDownsampleWidePs, kQuadStride},
    {"bright_pass_program", kQuadElements, kScreenQuadVs, kBrightPassPs, kQuadStride},
    {"solid_colour_program", kMeshElements, kSolidColourVs, kSolidColourPs, kMeshStride},
    {"edge_detect_program", kQuadElements, kScreenQuadVs, kEdgeDetectPs, kQuadStride},
    {"point_sprite_program", kPointElements, kPointSpriteVs, kPointSpritePs, kPointStride},
    {"two_texture_mix_program", kQuadElements, kScreenQuadVs, kTwoTextureMixPs, kQuadStride},
    {"grid_displace_program", kGridElements, kGridDisplaceVs, kGridDisplacePs, kGridStride},
    {"curved_fill_program", kLineElements, kCurvedLineVs, kCurvedFillPs, kLineStride},
    {"wall_program", kGridElements, kWallVs, kWallPs, kGridStride},
    {"line_core_program", kLineElements, kLineVs, kLineCorePs, kLineStride},
    {"six_texture_sum_program", kQuadElements, kScreenQuadVs, kSixTextureSumPs, kQuadStride},
    {"five_texture_sum_program", kQuadElements, kScreenQuadVs, kFiveTextureSumPs, kQuadStride},
    {"line_halo_program", kLineElements, kLineVs, kLineHaloPs, kLineStride},
    {"sprite_program", kSpriteElements, kSpriteVs, kSpritePs, kSpriteStride},
    {"curved_sprite_squared_program", kSpriteElements, kCurvedSpriteVs, kSpriteSquaredPs,
     kSpriteStride},
    {"sprite_squared_program", kSpriteElements, kSpriteVs, kSpriteSquaredPs, kSpriteStride},
};

// One slot per program, parallel to kPrograms. Null means no replacement, so at start each index
// resolves to its built-in row.
const ShaderProgramSource* g_overrides[kShaderProgramCount] = {};

}  // namespace

// Precondition: index is below kShaderProgramCount, because it subscripts both arrays directly.
const ShaderProgramSource& shader_program_source(uint32_t index) {
  // The slot is read on each call, so a replacement shows at the next lookup, while a reference
  // returned earlier still refers to the former source.
  return g_overrides[index] != nullptr ? *g_overrides[index] : kPrograms[index];
}

// Keeps the pointer and does not copy the source, so the replacement must stay alive while it is
// installed. Passing null brings the built-in row back.
void shader_program_source_override(uint32_t index, const ShaderProgramSource* replacement) {
  // An index outside the table is ignored.
  if (index < kShaderProgramCount) g_overrides[index] = replacement;
}

}  // namespace title
