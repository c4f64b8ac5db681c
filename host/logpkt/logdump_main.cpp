// logdump: prints the log packets saved from the host-shared buffers.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "hostio/hostio.h"
#include "logpkt/logpkt.h"

namespace {

const char kUsage[] =
    "usage: logdump [--grid] FILE...\n"
    "\n"
    "Prints every log packet of each FILE (packets laid end to end, as\n"
    "\"touchd --save-log\" writes them; \"-\" reads standard input): the\n"
    "container, its sub-packets and their records.\n"
    "\n"
    "  --grid   also print every sample of each frame and baseline record as\n"
    "           rows of the frame's width, and the frame minus its baseline\n"
    "           where the packet carries one\n"
    "  --help   this text\n"
    "\n"
    "Exit status: 0 when every packet was whole, 1 when a file could not be\n"
    "read or held a malformed or cut packet, 2 for bad options.\n";

}  // namespace

int main(int argc, char** argv) {
    logpkt::Options opt;
    std::vector<const char*> files;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!optionsEnd && strcmp(a, "--") == 0) {
            optionsEnd = true;
        } else if (!optionsEnd && (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0)) {
            fputs(kUsage, stdout);
            return 0;
        } else if (!optionsEnd && strcmp(a, "--grid") == 0) {
            opt.grid = true;
        } else if (!optionsEnd && a[0] == '-' && a[1] != '\0') {
            fprintf(stderr, "logdump: unknown option '%s' (see --help)\n", a);
            return 2;
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) {
        fprintf(stderr, "logdump: no file given (see --help)\n");
        return 2;
    }
    int rc = 0;
    for (const char* path : files) {
        std::vector<uint8_t> bytes;
        std::string why;
        if (!hostio::ReadInput(path, &bytes, &why)) {
            fprintf(stderr, "logdump: cannot read %s: %s\n", path, why.c_str());
            rc = 1;
            continue;
        }
        if (bytes.empty()) {
            fprintf(stderr, "logdump: %s: no packets\n", path);
            rc = 1;
            continue;
        }
        size_t off = 0;
        while (off < bytes.size()) {
            const logpkt::Decoded d = logpkt::Decode(bytes.data() + off, bytes.size() - off, opt);
            fputs(d.text.c_str(), stdout);
            if (!d.ok) {
                fprintf(stderr, "logdump: %s: malformed packet at byte %zu\n", path, off);
                rc = 1;
            }
            if (d.used == 0) {
                break;
            }
            off += d.used;
        }
    }
    return rc;
}
