// touchd's command line: the options, their checks and the usage text.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace touchd {

struct Options {
    std::string lib;
    std::string uri = "touch";
    std::string config;
    std::string panel = "zrk20h";  // the simulated controller: zrk20h, zrk21s or zrk20s
    std::string dumpConfig;
    std::string saveLog;
    std::string scene = "swipe";       // played on the simulated panel
    bool once = false;                 // play it once instead of again and again
    std::string truth;                 // where the scene's truth goes
    std::vector<std::string> defects;  // panel defects (panel_scene.h parse_defect)
    long frames = -1;                  // -1: no limit
    double seconds = -1;
    bool json = false;
    bool log = false;
    bool noLogging = false;
    long logMask = -1;
    long idleLogMask = 0;  // idle/touch-to-wake debug mask of the built-in packet
    long buttons = 0;      // buttons of the simulated multi-drive panel (0 to 4)
    long ttw = -1;         // touch-to-wake mask; -1: none armed
    double ttwAfter = -1;  // seconds into the run to arm it and stop; -1: at the end
    int level = 0;
    long outLen = 131072;  // above the largest command's minimum (dumpDebugTrace, 93528)
    bool quiet = false;
    bool blob = false;  // run the gesture engine's blob use case and print its events
    std::string train;  // the user symbol to train from the scene; empty: none
    bool cmd = false;
    std::string cmdName;
    std::vector<int32_t> cmdArgs;
};

enum class ParseResult { kRun, kHelp, kRefused };

// `why` receives the reason of a refusal, without the program name.
ParseResult ParseOptions(int argc, const char* const* argv, Options* o, std::string* why);

std::string Usage(const std::string& defaultLib);

}  // namespace touchd
