// The three cell grids of the object model: for entities, bullets and kill markers, each an array
// of 32 x 32 list heads, one per cell, into which the object model links its objects. Start-up
// allocates them once, so linking an object into a cell never allocates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/global_construction.h"

namespace title {

// A node of a cell's circular list; a head is a node with no owner and cell kEmptyCell. An empty
// cell's head points at itself both ways.
struct CellGridNode {
  void* owner;         // the object this node belongs to; null in a head
  CellGridNode* next;
  CellGridNode* prev;
  int32_t cell;        // the cell the owner is linked into; kEmptyCell in a head
};

inline constexpr int32_t kCellGridSide = 32;
inline constexpr int32_t kCellGridCells = kCellGridSide * kCellGridSide;
inline constexpr int32_t kEmptyCell = -1;

// Each grid's block holds its kCellGridCells heads and then one word per row, whose bit c is set
// exactly while cell (row, c) has members: a walk passes over empty cells without reading their
// heads.
inline constexpr size_t kCellGridBlockBytes =
    sizeof(CellGridNode) * kCellGridCells + sizeof(uint32_t) * kCellGridSide;
inline uint32_t* cell_grid_rows(CellGridNode* grid) {
  return reinterpret_cast<uint32_t*>(grid + kCellGridCells);
}
inline const uint32_t* cell_grid_rows(const CellGridNode* grid) {
  return reinterpret_cast<const uint32_t*>(grid + kCellGridCells);
}

// The cell of a point: ((iy >> 5) & 31) * 32 + ((ix >> 5) & 31), with ix, iy truncated toward
// zero and saturated (NaN gives the most negative int32). Cells wrap every 1024 units, so every
// point, NaN and huge ones included, has a cell, and far-apart points may share one.
int32_t cell_grid_cell_of(float x, float y);

// A member's node before it is placed: owned by `owner`, self-linked, in no cell.
void cell_grid_node_init(CellGridNode& node, void* owner);
// Moves the node to the tail of the cell of (x, y) in `grid` when that cell differs from the
// node's; a node that stays in its cell keeps its place. With no grid (never created, or its
// allocation failed) the node stays out of every cell.
void cell_grid_relink(CellGridNode* grid, CellGridNode& node, float x, float y);
// Takes the node out of its cell: self-linked, cell kEmptyCell. Harmless when in none.
void cell_grid_unlink(CellGridNode& node);

extern CellGridNode* entity_cell_grid;
extern CellGridNode* bullet_cell_grid;
extern CellGridNode* kill_marker_cell_grid;

// Start-up step: for the entity, bullet and kill-marker grid in turn, releases the block the
// pointer holds (if any), takes a new block of kCellGridBlockBytes and makes every head an empty
// list, in address order, and every row word 0. False when a block cannot be had: that grid
// stays null (logged, naming it) and the grids after it are not touched. Members of an earlier
// block are taken out of it first (left in no cell), as at every release. `allocate` gives raw
// blocks like operator new (null on failure), `release` frees them; tests swap both.
using CellBlockAllocate = void* (*)(size_t bytes);
using CellBlockRelease = void (*)(void* block);
bool cell_grids_create();
bool cell_grids_create_with(CellBlockAllocate allocate, CellBlockRelease release);

// Releases the three blocks and clears the pointers (for the orderly shutdown and tests). Every
// release first takes the grid's members out of it (self-linked, cell kEmptyCell), so an object
// that outlives its grid unlinks only its own node.
void cell_grids_release();

// Exit routine of one grid (object = the grid's pointer): releases its block and clears the
// pointer; nothing when the pointer is null, so a second run does nothing.
void cell_grid_release_exit(void* pointer_word);
// Exit-only registrations of the kill-marker and entity grids; start-up allocates their blocks
// later, so at exit the entity grid is released before the kill-marker grid, and both before the
// object lists delete their members (which then find themselves in no cell).
InitializerBlock cell_grid_exit_initializers();

}  // namespace title
