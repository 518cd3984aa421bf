/*
 * Collects values of a running audio graph as CSV rows of frame, seconds, name, port and value.
 * Trace text is parsed into points, and Resolve finds the graph op behind each name. BeginFrame
 * stamps the rows that follow, so it must come before Sample, which reads the resolved ops. While
 * a GraphTrace lives, the engine's trace hook appends rows to the same text.
 */
#include "tools/audio_render/graph_trace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "audio/base/audio_diag.h"
#include "audio/channels/mc_op.h"
#include "audio/graph/graph.h"

namespace prismora::audio_render {

namespace {
GraphTrace* g_active = nullptr;  // the trace the hook feeds (one render at a time)
}  // namespace

std::string ParseTracePoints(const std::string& text, std::vector<TracePoint>* points) {
  std::istringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    TracePoint point;
    // Without a colon substr takes the whole item, so "pan" keeps the default port and "pan:3"
    // sets 3.
    const size_t colon = item.find(':');
    point.op = item.substr(0, colon);
    if (point.op.empty()) return "--trace: an op name is missing in '" + text + "'";
    if (colon != std::string::npos) {
      const std::string port = item.substr(colon + 1);
      char* end = nullptr;
      errno = 0;
      const unsigned long n = std::strtoul(port.c_str(), &end, 10);
      // strtoul accepts a minus sign and wraps the result, hence the check of the first character;
      // *end catches "3x".
      if (port.empty() || *end || errno || n > 0xFFFFFFFFul || port[0] == '-') {
        return "--trace: port '" + port + "' of " + point.op + " is not a number";
      }
      point.port = static_cast<uint32_t>(n);
    }
    points->push_back(point);
  }
  if (points->empty()) return "--trace names no op";
  return {};
}

double TraceValue(title::AudioOp* op, title::GraphInstance* instance, uint32_t port) {
  if (auto* channel = dynamic_cast<title::channels::MultiChannelOp*>(op)) {
    title::MultiChannelOpState* s = channel->state(instance);
    if (!s) return 0.0;
    // The targets are indexed flat: 2 inputs, 2 channels and 6 outputs give 24 gains, so port 23
    // is the last and 24 reads as 0.
    const uint32_t gains = uint32_t{s->input_count} * s->channels * s->outputs;
    return port < gains ? title::mc_state_target(s)[port] : 0.0;
  }
  return op->value(instance, port);
}

GraphTrace::GraphTrace() {
  g_active = this;
  title::g_audio_trace_hook = &GraphTrace::OnTrace;
}

GraphTrace::~GraphTrace() {
  title::g_audio_trace_hook = nullptr;
  g_active = nullptr;
}

std::string GraphTrace::Resolve(const title::Graph* graph, const std::vector<TracePoint>& points) {
  for (const TracePoint& point : points) {
    title::AudioOp* op = graph->graph_find(0, point.op.c_str());
    if (!op) return "--trace: no op named " + point.op;
    // Both vectors grow together because Sample pairs them by index.
    points_.push_back(point);
    ops_.push_back(op);
  }
  return {};
}

void GraphTrace::BeginFrame(uint32_t frame, double seconds) {
  frame_ = frame;
  seconds_ = seconds;
}

void GraphTrace::Sample(title::GraphInstance* instance) {
  for (size_t i = 0; i < ops_.size(); ++i) {
    Line(points_[i].op, std::to_string(points_[i].port),
         TraceValue(ops_[i], instance, points_[i].port));
  }
}

void GraphTrace::OnTrace(const char*, const char* name, double value, const char* label) {
  if (g_active) g_active->Line(name ? name : "", label ? label : "", value);
}

void GraphTrace::Line(const std::string& name, const std::string& port, double value) {
  char text[96];
  // Only the number goes through the fixed buffer; nine significant digits keep distinct floats
  // distinct.
  std::snprintf(text, sizeof text, ",%.9g\n", value);
  csv_ += std::to_string(frame_) + "," + std::to_string(seconds_) + "," + name + "," + port + text;
}

}  // namespace prismora::audio_render
