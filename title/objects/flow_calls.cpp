/*
 * Keeps one table of function pointers, handed out by reference, so a routine is installed by
 * assigning its field.
 */
#include "objects/flow_calls.h"

#include "objects/control_options.h"

namespace title {

namespace {

// Entries follow the member order of FlowCalls; swapping two of the same signature would still
// compile.
constexpr FlowCalls kDefaults{
    [](const GameObject*) {},
    [](const GameObject*) {},
    [](int32_t) {},
    [](int32_t) {},
    [] {},
    [] {},
    [](int32_t) {},
    [](int32_t, uint32_t, uint32_t) {},
    []() -> uint32_t { return 0; },
    [] { return false; },
    [](int32_t) { return kOptionDefaults; },
};

FlowCalls calls = kDefaults;

}  // namespace

FlowCalls& flow_calls() { return calls; }

void flow_calls_reset() { calls = kDefaults; }

}  // namespace title
