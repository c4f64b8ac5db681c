// cfgdump: lists a configuration blob as text.
//   cfgdump FILE          the whole blob (magic, packets, sub-packets, entries)
//   cfgdump --entries FILE a bare entry list (one sub-packet payload)
// FILE "-" reads standard input. Exit status 1 when the blob is malformed.
#include <stdio.h>
#include <string.h>

#include <vector>

#include "cfgpkt/cfgpkt.h"

int main(int argc, char** argv) {
    bool entries = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--entries") == 0) {
            entries = true;
        } else if (path == nullptr) {
            path = argv[i];
        } else {
            path = nullptr;
            break;
        }
    }
    if (path == nullptr) {
        fprintf(stderr, "usage: %s [--entries] FILE|-\n", argv[0]);
        return 2;
    }
    FILE* f = strcmp(path, "-") == 0 ? stdin : fopen(path, "rb");
    if (f == nullptr) {
        fprintf(stderr, "cfgdump: cannot open %s\n", path);
        return 2;
    }
    std::vector<uint8_t> data;
    uint8_t buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    if (f != stdin) fclose(f);
    cfgpkt::DumpResult r = entries ? cfgpkt::DumpEntries(data.data(), data.size())
                                   : cfgpkt::Dump(data.data(), data.size());
    fputs(r.text.c_str(), stdout);
    return r.ok ? 0 : 1;
}
