/*
 * Takes the host from os::session_identity, keeps at most 64 characters and writes '-' for each
 * that is no letter, digit or dot.
 */
#include "support/state_names.h"

#include <cctype>

#include "platform/state_files.h"

namespace rovat::test {

std::string host_prefix() {
    os::SessionIdentity me{};
    os::session_identity(me);
    std::string host;
    for (const char* c = me.host; *c != '\0' && host.size() < 64; ++c)
        host += (std::isalnum(static_cast<unsigned char>(*c)) != 0 || *c == '.') ? *c : '-';
    return host;
}

}  // namespace rovat::test
