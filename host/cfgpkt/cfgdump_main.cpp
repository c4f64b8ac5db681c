// cfgdump: lists a configuration blob as text, with the names and bounds
// the library's configuration tables give its entries.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "cfgpkt/cfg_tables.h"
#include "hostio/hostio.h"
#include "cfgpkt/cfgpkt.h"

namespace {

// Turns the command line into one input and one listing call. main parses all its arguments before
// it reads anything, loads the whole input through hostio::ReadInput, then hands the bytes to
// cfgpkt::Dump or, with --entries, to cfgpkt::DumpEntries, with cfgpkt::Describe as the annotator
// in both cases. The DumpResult that comes back supplies the text for standard output and decides
// between exit status 0 and 1.
const char kUsage[] =
    "usage: cfgdump [--entries [--sub ID]] FILE\n"
    "\n"
    "Lists a configuration blob (\"-\" reads standard input): its magic,\n"
    "packets, sub-packets and entries, each entry with the name or table the\n"
    "library's configuration tables give it, a type the table does not expect,\n"
    "a value outside the table's bounds, or an id no row knows.\n"
    "\n"
    "  --entries  FILE is a bare entry list (one sub-packet's payload)\n"
    "  --sub ID   the sub-packet id whose table names a bare entry list\n"
    "  --help     this text\n"
    "\n"
    "Exit status: 0 for a whole blob, 1 when it cannot be read or is\n"
    "malformed, 2 for bad options.\n";

}  // namespace

int main(int argc, char** argv) {
    bool entries = false;
    uint32_t sub = 0;
    const char* path = nullptr;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0) {
            fputs(kUsage, stdout);
            return 0;
        } else if (strcmp(a, "--entries") == 0) {
            entries = true;
        } else if (strcmp(a, "--sub") == 0) {
            if (i + 1 >= argc) {
                fprintf(stderr, "cfgdump: --sub needs a value\n");
                return 2;
            }
            char* end = nullptr;
            // strtoull reports overflow only through errno and leaves it alone on success, so a
            // stale value has to be cleared first.
            errno = 0;
            const unsigned long long v = strtoull(argv[++i], &end, 0);
            // The sign is checked by hand because strtoull accepts a minus and negates in unsigned
            // arithmetic: "-18446744073709551615" would come back as 1.
            if (errno != 0 || end == argv[i] || *end != '\0' || argv[i][0] == '-' ||
                v > 0xFFFFFFFFull) {
                fprintf(stderr, "cfgdump: --sub: '%s' is not a 32-bit id\n", argv[i]);
                return 2;
            }
            sub = static_cast<uint32_t>(v);
        } else if (a[0] == '-' && a[1] != '\0') {
            // A lone "-" does not land here, since its second character is the terminator; it
            // becomes the path.
            fprintf(stderr, "cfgdump: unknown option '%s' (see --help)\n", a);
            return 2;
        } else if (path == nullptr) {
            path = a;
        } else {
            fprintf(stderr, "cfgdump: one file at a time ('%s' and '%s')\n", path, a);
            return 2;
        }
    }
    if (path == nullptr) {
        fprintf(stderr, "cfgdump: no file given (see --help)\n");
        return 2;
    }
    std::vector<uint8_t> data;
    std::string why;
    if (!hostio::ReadInput(path, &data, &why)) {
        fprintf(stderr, "cfgdump: cannot read %s: %s\n", path, why.c_str());
        return 1;
    }
    // sub matters only for a bare list; a whole blob carries its own sub-packet ids.
    cfgpkt::DumpResult r =
        entries ? cfgpkt::DumpEntries(data.data(), data.size(), sub, cfgpkt::Describe)
                : cfgpkt::Dump(data.data(), data.size(), cfgpkt::Describe);
    // Printed before the status is looked at, so a malformed blob still shows everything listed up
    // to its error line.
    fputs(r.text.c_str(), stdout);
    if (!r.ok) fprintf(stderr, "cfgdump: %s is malformed\n", path);
    return r.ok ? 0 : 1;
}
