// The native title start routine the image's entry resolves to: the title's own start, which
// builds its globals and runs its main function until the host stops it.
#include "generated/ppc_image.h"
#include "runtime/core/ppc_context.h"
#include "globals/title_start.h"

void title_start(GuestContext& ctx, uint8_t* /*base*/) {
  ctx.r3.u64 = static_cast<uint64_t>(title::title_start_routine());
}
