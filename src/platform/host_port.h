// Addresses of the outside programs the system talks to (hamlib's rigctld, WSJT-X's reports),
// as the operator writes them in the environment.
#pragma once

#include <string>

namespace tarnik::platform {

// "[host]:port", "host:port" or "port" alone (the host is then default_host): the two parts,
// the port a number from lowest_port to 65535 (0 lets a listener take any free port). False
// for anything else.
bool parse_host_port(const std::string& text, const char* default_host, long lowest_port, std::string& host,
                     std::string& port);

}  // namespace tarnik::platform
