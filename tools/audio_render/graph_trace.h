// The trace of a rendered graph: chosen op outputs sampled once per control frame, and every
// value a tracing op (a probe) hands the engine's trace hook, as CSV lines
// "frame,seconds,name,port,value" (a probe's label stands in its port column).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace title {
class AudioOp;
class Graph;
struct GraphInstance;
}  // namespace title

namespace prismora::audio_render {

struct TracePoint {
  std::string op;
  uint32_t port = 0;  // the value's selector; for a mixing op, the index into its gains
};

// "OP[:PORT],..." appended to points; empty on success, else the fault.
std::string ParseTracePoints(const std::string& text, std::vector<TracePoint>* points);

// The value a point reads: the op's value at the port, or for a mixing op the target gain at
// that index of its matrices (0 past their end).
double TraceValue(title::AudioOp* op, title::GraphInstance* instance, uint32_t port);

class GraphTrace {
 public:
  GraphTrace();
  ~GraphTrace();
  GraphTrace(const GraphTrace&) = delete;
  GraphTrace& operator=(const GraphTrace&) = delete;

  // Finds the points' ops by name; the fault names the first op the graph lacks.
  std::string Resolve(const title::Graph* graph, const std::vector<TracePoint>& points);
  // Marks the control frame whose probes are being heard, then samples the points after it.
  void BeginFrame(uint32_t frame, double seconds);
  void Sample(title::GraphInstance* instance);
  const std::string& csv() const { return csv_; }

 private:
  static void OnTrace(const char* format, const char* name, double value, const char* label);
  void Line(const std::string& name, const std::string& port, double value);

  std::vector<TracePoint> points_;
  std::vector<title::AudioOp*> ops_;
  uint32_t frame_ = 0;
  double seconds_ = 0.0;
  std::string csv_ = "frame,seconds,name,port,value\n";
};

}  // namespace prismora::audio_render
