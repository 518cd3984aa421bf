// Looking a variable up by name, as set_var, run_command and the Tunables page do: a walk of the
// ring, so the cost grows with the variable's place. The title registers 336 variables.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/named_var.h"
#include "app/named_var_tools.h"

namespace title {
namespace {

constexpr int kTitleVariables = 336;

struct Registry {
  std::vector<std::string> names;
  std::unique_ptr<TunableFloat[]> vars{new TunableFloat[kTitleVariables]{}};
  Registry() {
    named_var_registry = NamedVar{};
    const float value = 1.0f;
    for (int i = 0; i < kTitleVariables; ++i) names.push_back("enemy_tunable_" + std::to_string(i));
    for (int i = 0; i < kTitleVariables; ++i) {
      tunable_var_construct_float(vars[i], names[i].c_str(), &value);
    }
  }
};

void BM_RegistryLookupByName(benchmark::State& state) {
  static Registry registry;
  const std::string name = registry.names[static_cast<size_t>(state.range(0))];
  for (auto _ : state) benchmark::DoNotOptimize(named_var_find(name));
}
BENCHMARK(BM_RegistryLookupByName)->ArgName("place")->Arg(0)->Arg(kTitleVariables / 2)
    ->Arg(kTitleVariables - 1);

}  // namespace
}  // namespace title
