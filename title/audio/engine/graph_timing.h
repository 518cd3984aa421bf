// `GraphTimingTable`: per graph name, how long the audio thread spends in each of eight
// measured sections. Names are registered with a use count; begin and end record seconds since
// the table was built (in double, so a long run keeps its resolution).
#pragma once

#include <cstdint>
#include <string>

namespace title {

struct GraphTimingEntry {
  char name[32];  // at most 31 characters; empty = free
  uint32_t count;   // uses now
  uint32_t peak;    // the most uses at once since the name took the entry
  uint32_t passes;  // timed sections ended since the name took the entry or the last reset
  double begin[8];
  double end[8];
  double total[8];
};

struct GraphTimingTable {
  static constexpr uint32_t kEntries = 256;
  static constexpr uint32_t kSections = 8;
  static constexpr uint32_t kNameChars = 31;
  static constexpr double kTimeAtRest = 0.0;   // begin and end before any measure
  static constexpr double kTotalAtRest = 0.0;

  double start_seconds = 0.0;
  GraphTimingEntry entries[kEntries];
};

void graph_timing_table_construct(GraphTimingTable* table);
// Registers a use of the name (a full table ignores it). A new name takes a free entry, else
// one whose uses are all dropped.
void graph_timing_acquire(GraphTimingTable* table, const char* name);
// Drops a use. The last frees the entry when it measured nothing; a measured entry keeps its
// row (use count 0) for the dump until a new name needs the entry.
void graph_timing_release(GraphTimingTable* table, const char* name);
// 1 when the name is registered and the section below 8, else 0 and nothing stored.
uint32_t graph_timing_begin(GraphTimingTable* table, const char* name, uint32_t section);
uint32_t graph_timing_end(GraphTimingTable* table, const char* name, uint32_t section);
void graph_timing_reset_totals(GraphTimingTable* table);
// The used entry of the name (compared on 31 characters), or null.
GraphTimingEntry* graph_timing_find(GraphTimingTable* table, const char* name);

// The table as text: a heading naming the sections shown, then one line per used entry: its
// totals in milliseconds for each of the first `columns` sections (at most 8) that any entry
// measured, their sum, the name, its peak use count and its timed passes. The peak, not the
// present count, because a dump at exit comes after every graph is released.
std::string graph_timing_table_text(const GraphTimingTable& table, uint32_t columns);
// Prints graph_timing_table_text to the standard output.
void graph_timing_dump(const GraphTimingTable& table, uint32_t columns);
// The section the graph pass times, and the columns a dump shows (up to that section).
inline constexpr uint32_t kGraphTimingPassSection = 1;
inline constexpr uint32_t kGraphTimingDumpColumns = kGraphTimingPassSection + 1;

}  // namespace title
