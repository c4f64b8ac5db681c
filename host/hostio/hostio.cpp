// File input of the host tools.
#include "hostio/hostio.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

namespace hostio {

// Reads a file or standard input to its end in chunks and appends them to the caller's vector,
// which is not cleared first.
bool ReadInput(const std::string& path, std::vector<uint8_t>* out, std::string* why) {
    const bool isStdin = path == "-";
    struct stat st;
    // On some systems fopen opens a directory and only reading fails, so it is named here.
    if (!isStdin && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        *why = "is a directory";
        return false;
    }
    FILE* f = isStdin ? stdin : fopen(path.c_str(), "rb");
    if (f == nullptr) {
        *why = strerror(errno);
        return false;
    }
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) {
        out->insert(out->end(), chunk, chunk + n);
    }
    // fread returns 0 at the end and on an error alike.
    const bool ok = ferror(f) == 0;
    if (!ok) {
        *why = "read error";
    }
    if (!isStdin) {
        fclose(f);
    }
    return ok;
}

}  // namespace hostio
