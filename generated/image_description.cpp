// The image description and function mapping array of the translated title.
#include "generated/ppc_image.h"

// Every translated function by ascending guest address, ended by an all-zero entry. Until the
// title's routines land as translated code, the image's entry is the only one.
const PPCFuncMapping function_mapping_array[] = {
    {kPPCEntryPoint, &title_start},
    {0, nullptr},
};

namespace zev {

const PPCImageInfo& prismora_image_info() {
  static const PPCImageInfo info = {kPPCCodeBase,
                                    kPPCCodeSize,
                                    kPPCImageBase,
                                    kPPCImageSize,
                                    function_mapping_array,
                                    0,  // no guest C-runtime heap
                                    {},
                                    nullptr,  // no post-setup callback
                                    {0, 0, 0, 0, 0, 0, 0, 1}};
  return info;
}

}  // namespace zev
