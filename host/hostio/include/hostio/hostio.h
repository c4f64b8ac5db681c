// File input of the host tools.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace hostio {

// The whole of `path` ("-" for standard input) into `out`; false with the
// reason in `why` (a directory, the system's error, a read error).
bool ReadInput(const std::string& path, std::vector<uint8_t>* out, std::string* why);

}  // namespace hostio
