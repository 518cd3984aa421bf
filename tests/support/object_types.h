// Type ids the test objects carry where no class of the game is meant.
#pragma once

#include "objects/type_ids.h"

namespace prismora::test {

// A type no class of the game has: the probes and targets that stand for "some other enemy".
inline constexpr title::ObjectType kTypeOther = title::object_type_from_number(90);

}  // namespace prismora::test
