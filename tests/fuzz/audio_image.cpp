// "AOBJ" images on arbitrary bytes: parse, validate, build through a graph manager, then create
// and destroy an instance. Nothing may crash, read outside the image or leak; a refused image
// builds nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "audio/engine/audio_memory.h"
#include "audio/engine/graph_manager.h"
#include "audio/graph/graph.h"
#include "runtime/logging/logging.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    zev::SetDefaultLogLevel(zev::Severity::kOff);
    return true;
  }();
  (void)ready;
  if (size > (1u << 20)) return 0;
  const int32_t blocks = title::g_audio_live_blocks.load();
  {
    title::AudioImageList images;
    title::GraphManager manager(nullptr, &images, 65536);  // no ring: instances run nowhere
    title::Graph* graph = manager.graph_manager_load_image(
        data, static_cast<uint32_t>(size), "fuzz", nullptr, 2);
    if (!images.empty()) std::abort();  // an image is either taken or freed
    if (graph) {
      if (title::GraphInstance* instance = graph->graph_create_instance()) {
        title::instance_flags_set(instance, title::kInstanceFinished);
        graph->graph_destroy_instance(instance);
      }
      if (graph->live_instances() != 0) std::abort();
      manager.graph_manager_release_graph(graph);
      manager.graph_manager_update();
    }
  }
  if (title::g_audio_live_blocks.load() != blocks) std::abort();
  return 0;
}
