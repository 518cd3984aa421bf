#include "objects/enemy_count.h"

namespace title {

int32_t active_enemy_count = 0;

}  // namespace title
