#include "online/session_link.h"

#include <cassert>

namespace title {

namespace {

// Constant-initialised, so an install from another file's start-up can never come before it.
constinit SessionLink installed{
    [] { return int32_t{-1}; },
    [] { return int32_t{-1}; },
    [] { return uint8_t{0}; },
    [] {},
    [] {},
};

}  // namespace

void session_link_install(const SessionLink& link) {
  assert(link.owner != nullptr && link.current_user != nullptr && link.in_game != nullptr &&
         link.end_signed_out != nullptr && link.open_start_page != nullptr);
  installed = link;
}

const SessionLink& session_link() { return installed; }

}  // namespace title
