#include "audio/engine/graph_timing.h"

#include <cstdio>
#include <cstring>

#include "audio/engine/stage_timer.h"

namespace title {

namespace {

void Rest(GraphTimingEntry* e) {
  for (uint32_t s = 0; s < GraphTimingTable::kSections; ++s) {
    e->begin[s] = GraphTimingTable::kTimeAtRest;
    e->end[s] = GraphTimingTable::kTimeAtRest;
    e->total[s] = GraphTimingTable::kTotalAtRest;
  }
}

double Now(const GraphTimingTable* table) { return audio_seconds_now() - table->start_seconds; }

}  // namespace

void graph_timing_table_construct(GraphTimingTable* table) {
  table->start_seconds = audio_seconds_now();
  for (GraphTimingEntry& e : table->entries) {
    std::memset(e.name, 0, sizeof e.name);
    e.count = 0;
    e.peak = 0;
    e.passes = 0;
    Rest(&e);
  }
}

GraphTimingEntry* graph_timing_find(GraphTimingTable* table, const char* name) {
  if (!name || !name[0]) return nullptr;
  for (GraphTimingEntry& e : table->entries) {
    if (e.name[0] && std::strncmp(e.name, name, GraphTimingTable::kNameChars) == 0) return &e;
  }
  return nullptr;
}

namespace {

bool Measured(const GraphTimingEntry& e) {
  for (double t : e.total) {
    if (t != GraphTimingTable::kTotalAtRest) return true;
  }
  return false;
}

}  // namespace

void graph_timing_acquire(GraphTimingTable* table, const char* name) {
  if (GraphTimingEntry* e = graph_timing_find(table, name)) {
    if (++e->count > e->peak) e->peak = e->count;
    return;
  }
  if (!name || !name[0]) return;
  // A free entry, else one whose graphs are all released (its row only kept for the dump).
  GraphTimingEntry* slot = nullptr;
  for (GraphTimingEntry& e : table->entries) {
    if (!e.name[0]) {
      slot = &e;
      break;
    }
    if (!slot && e.count == 0) slot = &e;
  }
  if (!slot) return;
  std::strncpy(slot->name, name, GraphTimingTable::kNameChars);
  slot->name[GraphTimingTable::kNameChars] = 0;
  slot->count = 1;
  slot->peak = 1;
  slot->passes = 0;
  Rest(slot);
}

void graph_timing_release(GraphTimingTable* table, const char* name) {
  GraphTimingEntry* e = graph_timing_find(table, name);
  if (!e || e->count == 0) return;
  // A measured row outlives its last use, so a dump at exit (after every graph is released)
  // still shows what each graph cost; a new name may take its entry when no other is free.
  if (--e->count == 0 && !Measured(*e)) {
    e->name[0] = 0;
    Rest(e);
  }
}

uint32_t graph_timing_begin(GraphTimingTable* table, const char* name, uint32_t section) {
  if (section >= GraphTimingTable::kSections) return 0;
  GraphTimingEntry* e = graph_timing_find(table, name);
  if (!e) return 0;
  e->begin[section] = Now(table);
  return 1;
}

uint32_t graph_timing_end(GraphTimingTable* table, const char* name, uint32_t section) {
  if (section >= GraphTimingTable::kSections) return 0;
  GraphTimingEntry* e = graph_timing_find(table, name);
  if (!e) return 0;
  const double now = Now(table);
  e->end[section] = now;
  e->total[section] += now - e->begin[section];
  ++e->passes;
  return 1;
}

std::string graph_timing_table_text(const GraphTimingTable& table, uint32_t columns) {
  // Totals are kept in seconds and shown in milliseconds; the sum starts at nothing.
  constexpr double kShownPerSecond = 1000.0;
  constexpr double kSumStart = 0.0;
  if (columns > GraphTimingTable::kSections) columns = GraphTimingTable::kSections;
  // A section no entry ever ended stays out: it would be a column of zeros.
  bool shown_section[GraphTimingTable::kSections] = {};
  std::string text = "audio graph timing (ms in section";
  char line[96];
  for (uint32_t c = 0; c < columns; ++c) {
    for (const GraphTimingEntry& e : table.entries) {
      if (e.name[0] && e.end[c] != GraphTimingTable::kTimeAtRest) shown_section[c] = true;
    }
    if (!shown_section[c]) continue;
    std::snprintf(line, sizeof line, " %u", c);
    text += line;
  }
  text += ", then their sum; peak uses; timed passes):\n";
  for (const GraphTimingEntry& e : table.entries) {
    if (!e.name[0]) continue;
    double sum = kSumStart;
    for (uint32_t c = 0; c < columns; ++c) {
      if (!shown_section[c]) continue;
      const double shown = e.total[c] * kShownPerSecond;
      std::snprintf(line, sizeof line, "%10.3f ", shown);
      text += line;
      sum += shown;
    }
    std::snprintf(line, sizeof line, "%10.3f  %s x%u  %u passes\n", sum, e.name, e.peak,
                  e.passes);
    text += line;
  }
  return text;
}

void graph_timing_dump(const GraphTimingTable& table, uint32_t columns) {
  std::fputs(graph_timing_table_text(table, columns).c_str(), stdout);
  std::fflush(stdout);
}

void graph_timing_reset_totals(GraphTimingTable* table) {
  for (GraphTimingEntry& e : table->entries) {
    for (double& t : e.total) t = 0.0;
    e.passes = 0;
  }
}

}  // namespace title
