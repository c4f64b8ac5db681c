// logdump: prints the log packets saved from the host-shared buffers.
#include <stdio.h>
#include <string.h>

#include <vector>

#include "logpkt/logpkt.h"

namespace {

bool readAll(const char* path, std::vector<uint8_t>* out) {
    FILE* f = strcmp(path, "-") == 0 ? stdin : fopen(path, "rb");
    if (f == nullptr) {
        return false;
    }
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) {
        out->insert(out->end(), chunk, chunk + n);
    }
    const bool ok = ferror(f) == 0;
    if (f != stdin) {
        fclose(f);
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s FILE... (\"-\" for standard input)\n", argv[0]);
        return 2;
    }
    int rc = 0;
    for (int i = 1; i < argc; ++i) {
        std::vector<uint8_t> bytes;
        if (!readAll(argv[i], &bytes)) {
            fprintf(stderr, "%s: cannot read\n", argv[i]);
            rc = 1;
            continue;
        }
        size_t off = 0;
        while (off < bytes.size()) {
            size_t used = 0;
            const std::string text = logpkt::Decode(bytes.data() + off, bytes.size() - off, &used);
            fputs(text.c_str(), stdout);
            if (used == 0) {
                rc = 1;
                break;
            }
            off += used;
        }
    }
    return rc;
}
