#include "objects/cell_grids.h"

#include <algorithm>
#include <cassert>
#include <new>

#include "foundation/global_construction.h"

#include "runtime/kernel/crt.h"
#include "runtime/kernel/log.h"
#include "objects/game_log.h"

namespace title {

CellGridNode* entity_cell_grid = nullptr;
CellGridNode* bullet_cell_grid = nullptr;
CellGridNode* kill_marker_cell_grid = nullptr;

int32_t cell_grid_cell_of(float x, float y) {
  const int32_t ix = zev::kernel::crt::ToInt32Saturating(x);
  const int32_t iy = zev::kernel::crt::ToInt32Saturating(y);
  return ((iy >> 5) & (kCellGridSide - 1)) * kCellGridSide + ((ix >> 5) & (kCellGridSide - 1));
}

void cell_grid_node_init(CellGridNode& node, void* owner) {
  node.owner = owner;
  node.next = node.prev = &node;
  node.cell = kEmptyCell;
}

void cell_grid_relink(CellGridNode* grid, CellGridNode& node, float x, float y) {
  const int32_t cell = cell_grid_cell_of(x, y);
  if (cell == node.cell) return;
  cell_grid_unlink(node);
  if (grid == nullptr) return;
  CellGridNode& head = grid[cell];
  node.next = &head;
  node.prev = head.prev;
  head.prev->next = &node;
  head.prev = &node;
  node.cell = cell;
  cell_grid_rows(grid)[cell / kCellGridSide] |= 1u << (cell % kCellGridSide);
}

void cell_grid_unlink(CellGridNode& node) {
  assert(node.next->prev == &node && node.prev->next == &node && "cell grid node links broken");
  if (node.next == node.prev && node.next != &node) {
    // The cell's only member: both neighbours are its head, grid[node.cell], whose cell empties.
    assert(node.cell >= 0 && node.cell < kCellGridCells && node.next->owner == nullptr &&
           "a lone member not next to its cell's head");
    cell_grid_rows(node.next - node.cell)[node.cell / kCellGridSide] &=
        ~(1u << (node.cell % kCellGridSide));
  }
  node.next->prev = node.prev;
  node.prev->next = node.next;
  node.next = node.prev = &node;
  node.cell = kEmptyCell;
}

namespace {

void* AllocateBlock(size_t bytes) { return ::operator new(bytes, std::nothrow); }
void ReleaseBlock(void* block) { ::operator delete(block); }

struct Grid {
  CellGridNode** pointer;
  const char* name;
};
constexpr Grid kGrids[] = {
    {&entity_cell_grid, "entity"},
    {&bullet_cell_grid, "bullet"},
    {&kill_marker_cell_grid, "kill marker"},
};
constexpr size_t kGridCount = sizeof(kGrids) / sizeof(kGrids[0]);

// Per grid, the release that matches the allocation of its current block.
CellBlockRelease g_release[kGridCount] = {ReleaseBlock, ReleaseBlock, ReleaseBlock};

// Takes every member out of the grid (self-linked, in no cell) and leaves every head empty.
// Members may outlive their grid (at exit the lists delete them after the grids are released),
// and their destructors unlink their nodes: from a self-linked node that touches only the node.
void DetachMembers(CellGridNode* heads) {
  for (int32_t i = 0; i < kCellGridCells; ++i) {
    CellGridNode& head = heads[i];
    for (CellGridNode* n = head.next; n != &head;) {
      CellGridNode* next = n->next;
      n->next = n->prev = n;
      n->cell = kEmptyCell;
      n = next;
    }
    head.next = head.prev = &head;
  }
  std::fill_n(cell_grid_rows(heads), kCellGridSide, 0u);
}

// Releases grid g's block, once its members are out of it; nothing when it has none.
void ReleaseGrid(size_t g) {
  CellGridNode*& heads = *kGrids[g].pointer;
  if (heads == nullptr) return;
  DetachMembers(heads);
  g_release[g](heads);
  heads = nullptr;
}

}  // namespace

bool cell_grids_create() { return cell_grids_create_with(AllocateBlock, ReleaseBlock); }

bool cell_grids_create_with(CellBlockAllocate allocate, CellBlockRelease release) {
  for (size_t g = 0; g < kGridCount; ++g) {
    const Grid& grid = kGrids[g];
    CellGridNode*& heads = *grid.pointer;
    ReleaseGrid(g);
    g_release[g] = release;
    constexpr size_t kBytes = kCellGridBlockBytes;
    auto* block = static_cast<CellGridNode*>(allocate(kBytes));
    if (block == nullptr) {
      TITLE_LOG_CRITICAL(GameLog(),
                         "Out of memory: the %s cell grid (%zu bytes) cannot be allocated",
                         grid.name, kBytes);
      return false;
    }
    for (int32_t i = 0; i < kCellGridCells; ++i) {
      CellGridNode* head = new (&block[i]) CellGridNode{nullptr, nullptr, nullptr, kEmptyCell};
      head->next = head;
      head->prev = head;
    }
    new (cell_grid_rows(block)) uint32_t[kCellGridSide]{};
    heads = block;
  }
  return true;
}

void cell_grids_release() {
  for (size_t g = 0; g < kGridCount; ++g) ReleaseGrid(g);
}

void cell_grid_release_exit(void* pointer_word) {
  for (size_t g = 0; g < kGridCount; ++g) {
    if (static_cast<void*>(kGrids[g].pointer) == pointer_word) ReleaseGrid(g);
  }
}

namespace {

void kill_marker_grid_exit_construct() {
  globals_atexit(cell_grid_release_exit, &kill_marker_cell_grid);
}
void entity_grid_exit_construct() { globals_atexit(cell_grid_release_exit, &entity_cell_grid); }

constexpr GlobalInitializer kExitInitializers[] = {
    {84, kill_marker_grid_exit_construct},
    {99, entity_grid_exit_construct},
};

}  // namespace

InitializerBlock cell_grid_exit_initializers() { return kExitInitializers; }

}  // namespace title
