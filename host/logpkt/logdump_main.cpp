// logdump: prints the log packets saved from the host-shared buffers.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "hostio/hostio.h"
#include "logpkt/logpkt.h"

namespace {

// Walks each file packet by packet, printing the decoded text and gathering a closing summary.
// main sorts the arguments into options and paths first, so --grid applies to all files wherever
// it stands. For each file it reads the bytes, then calls logpkt::Decode and logpkt::Summarize on
// the same position; Decode supplies the text, the status and the step to the next packet, while
// Summarize feeds a Tally made afresh for that file. A failure sets the exit status to 1 but does
// not keep later files from being read.
const char kUsage[] =
    "usage: logdump [--grid] FILE...\n"
    "\n"
    "Prints every log packet of each FILE (packets laid end to end, as\n"
    "\"touchd --save-log\" writes them; \"-\" reads standard input): the\n"
    "container, its sub-packets and their records; after each file a summary\n"
    "line: its packets by kind, the range of frame numbers and times, the\n"
    "dropped frames and the touch reports with their ids.\n"
    "\n"
    "  --grid   also print every sample of each frame and baseline record as\n"
    "           numbered rows of the frame's width under numbered columns, and\n"
    "           the frame minus its baseline where the packet carries one\n"
    "  --help   this text\n"
    "\n"
    "Exit status: 0 when every packet was whole, 1 when a file could not be\n"
    "read or held a malformed or cut packet, 2 for bad options.\n";

// What one file held, for the line after its packets.
class Tally {
  public:
    // Each packet raises packets_ and one counter by kind; the frame range, drops and touches
    // depend on other fields of the summary and are taken whatever the kind.
    void Add(const logpkt::Summary& s) {
        ++packets_;
        switch (s.kind) {
            case logpkt::Summary::kActive:
                ++frames_;
                break;
            case logpkt::Summary::kIdle:
            case logpkt::Summary::kTouchToWake:
                ++idle_;
                break;
            case logpkt::Summary::kMetadata:
                ++metadata_;
                break;
            case logpkt::Summary::kUnknown:
                ++unknown_;
                break;
        }
        if (s.hasFrameInfo) {
            // The first packet with frame data sets both ends of each range; starting from 0 would
            // hold the minimum at 0. Frames 7, 5 and 9 give 5 to 9.
            if (!timed_) {
                minFrame_ = maxFrame_ = s.frame;
                minTime_ = maxTime_ = s.time;
            }
            timed_ = true;
            minFrame_ = std::min(minFrame_, s.frame);
            maxFrame_ = std::max(maxFrame_, s.frame);
            minTime_ = std::min(minTime_, s.time);
            maxTime_ = std::max(maxTime_, s.time);
        }
        if (s.dropped) ++dropped_;
        // Counts reports, while the set keeps distinct ids in ascending order: packets with ids 3,
        // 1 and then 3 give 3 reports and ids 1 and 3.
        touches_ += s.touchIds.size();
        ids_.insert(s.touchIds.begin(), s.touchIds.end());
    }

    std::string Text() const {
        std::string t = "summary: " + std::to_string(packets_) + " packets (" +
                        std::to_string(frames_) + " frame, " + std::to_string(idle_) +
                        " idle/touch-to-wake, " + std::to_string(metadata_) + " metadata";
        if (unknown_ != 0) t += ", " + std::to_string(unknown_) + " unknown";
        t += ")";
        // Without any frame data the ranges have no meaning, so they are left out instead of shown
        // as 0 to 0.
        if (timed_) {
            t += "; frames " + std::to_string(minFrame_) + " to " + std::to_string(maxFrame_) +
                 ", time " + std::to_string(minTime_) + " to " + std::to_string(maxTime_) + " us";
        }
        t += "; " + std::to_string(dropped_) + " dropped; " + std::to_string(touches_) +
             " touch reports";
        if (!ids_.empty()) {
            t += ", ids";
            for (int32_t id : ids_) t += " " + std::to_string(id);
        }
        return t + "\n";
    }

  private:
    size_t packets_ = 0, frames_ = 0, idle_ = 0, metadata_ = 0, unknown_ = 0, dropped_ = 0;
    size_t touches_ = 0;
    bool timed_ = false;
    uint32_t minFrame_ = 0, maxFrame_ = 0, minTime_ = 0, maxTime_ = 0;
    std::set<int32_t> ids_;
};

}  // namespace

int main(int argc, char** argv) {
    logpkt::Options opt;
    std::vector<const char*> files;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // Only the first "--" is consumed; after it, arguments that begin with a dash are taken as
        // paths.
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
        // An empty file counts as a failure and gets no summary line.
        if (bytes.empty()) {
            fprintf(stderr, "logdump: %s: no packets\n", path);
            rc = 1;
            continue;
        }
        size_t off = 0;
        Tally tally;
        while (off < bytes.size()) {
            // Gets everything from off to the end of the file, since the packet's own length is
            // known only once it is decoded.
            const logpkt::Decoded d = logpkt::Decode(bytes.data() + off, bytes.size() - off, opt);
            fputs(d.text.c_str(), stdout);
            logpkt::Summary sum;
            // Bytes without a whole container are printed but stay out of the tally.
            if (logpkt::Summarize(bytes.data() + off, bytes.size() - off, &sum)) tally.Add(sum);
            // Damage alone does not stop the walk: as long as used is set, the next packet can
            // still be found.
            if (!d.ok) {
                fprintf(stderr, "logdump: %s: malformed packet at byte %zu\n", path, off);
                rc = 1;
            }
            // With no length there is no next position, and going on would decode the same bytes
            // forever.
            if (d.used == 0) {
                break;
            }
            off += d.used;
        }
        // Also printed after an early break, covering the packets tallied until then.
        fputs(tally.Text().c_str(), stdout);
    }
    return rc;
}
