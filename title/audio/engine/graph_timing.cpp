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

void graph_timing_acquire(GraphTimingTable* table, const char* name) {
  if (GraphTimingEntry* e = graph_timing_find(table, name)) {
    ++e->count;
    return;
  }
  if (!name || !name[0]) return;
  for (GraphTimingEntry& e : table->entries) {
    if (e.name[0]) continue;
    std::strncpy(e.name, name, GraphTimingTable::kNameChars);
    e.name[GraphTimingTable::kNameChars] = 0;
    e.count = 1;
    Rest(&e);
    return;
  }
}

void graph_timing_release(GraphTimingTable* table, const char* name) {
  GraphTimingEntry* e = graph_timing_find(table, name);
  if (!e) return;
  if (--e->count == 0) {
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
  return 1;
}

std::string graph_timing_table_text(const GraphTimingTable& table, uint32_t columns) {
  // Totals are kept in seconds and shown in milliseconds; the sum starts at nothing.
  constexpr double kShownPerSecond = 1000.0;
  constexpr double kSumStart = 0.0;
  if (columns > GraphTimingTable::kSections) columns = GraphTimingTable::kSections;
  std::string text = "audio graph timing (ms per section, then their sum):\n";
  char line[64];
  for (const GraphTimingEntry& e : table.entries) {
    if (!e.name[0]) continue;
    double sum = kSumStart;
    for (uint32_t c = 0; c < columns; ++c) {
      const double shown = e.total[c] * kShownPerSecond;
      std::snprintf(line, sizeof line, "%10.3f ", shown);
      text += line;
      sum += shown;
    }
    std::snprintf(line, sizeof line, "%10.3f  %s x%u\n", sum, e.name, e.count);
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
  }
}

}  // namespace title
