// touchd's command line.
#include "touchd_options.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <cmath>

#include "controller/panel_scenes.h"

namespace touchd {

namespace {

// The longest run --seconds takes: about three years, far inside what the
// clocks can count.
constexpr double kMaxSeconds = 1e8;

// The touch-to-wake bits the framework acts on: the controller debug flag,
// double tap and character gesture.
constexpr unsigned long kKnownTtwBits = 0x08 | 0x20 | 0x40;

// Base 0 lets strtoll read "0x1F" as hex, "31" as decimal and "010" as octal 8. The result goes to
// *v only on success, so a refused word leaves the caller's value alone.
bool wholeNumber(const char* s, long long* v) {
    char* end = nullptr;
    // strtoll does not clear errno when it succeeds. Without this reset, an ERANGE left by an
    // earlier call would refuse a good number.
    errno = 0;
    const long long x = strtoll(s, &end, 0);
    // Three refusals: a value outside long long (errno), no digits at all, as in an empty word
    // (end == s), and trailing text, as in "12x" (*end).
    if (errno != 0 || end == s || *end != '\0') return false;
    *v = x;
    return true;
}

// A command argument: an int32, or a 32-bit word written unsigned (masks,
// register values), which travels as the same bits.
bool commandArg(const char* s, int32_t* v) {
    long long x = 0;
    // The range joins int32 and uint32: -2147483648 to 4294967295. The casts below then keep the
    // low 32 bits, so "-1" and "0xFFFFFFFF" both store -1, and "0x80000000" stores -2147483648.
    if (!wholeNumber(s, &x) || x < INT32_MIN || x > static_cast<long long>(UINT32_MAX)) {
        return false;
    }
    *v = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(x)));
    return true;
}

// Looks like a number, so it is an argument, not an option.
bool numberLike(const char* s) {
    // Only the first two characters decide. "-5" is an argument, "--json" and "-h" are not. A word
    // without a dash, such as "foo", also counts, so that commandArg refuses it with its own
    // message. Reading s[1] is within the string, because s[0] is then '-' and not the terminator.
    return s[0] != '-' || (s[1] >= '0' && s[1] <= '9');
}

// One line per scene for the usage text.
std::string scenes() {
    std::string out;
    for (const std::string& name : sim::scene_names()) {
        sim::SceneScript s;
        // The script is built only for its description in s.about; the scene is not played here.
        sim::make_scene(name, 1, 1, &s);
        std::string line = "                    " + name;
        // Pads the indent and the name with blanks to 35 characters, so the descriptions line up.
        // resize also cuts, so a name has to leave room within that width.
        line.resize(35, ' ');
        out += line + s.about + "\n";
    }
    return out;
}

}  // namespace

// The default library, the scene list and the defect names are filled in at call time and follow
// their sources. The other ranges and defaults in the text are typed by hand, so a change to
// Options or to a limit in ParseOptions has to be repeated here.
std::string Usage(const std::string& defaultLib) {
    return "usage: touchd [options]\n"
           "       touchd [options] cmd NAME [ARG...] [options] [-- ARG...]\n"
           "\n"
           "Runs the touch library the way the host daemon does: open, configure,\n"
           "initialise, start, print every touch event, then stop, de-initialise and\n"
           "close on Ctrl-C (or SIGTERM), or after --frames / --seconds / --once.\n"
           "The first line is a header (versions, panel lines, report rate); each\n"
           "event line carries the frame's time from its log packet and the host's\n"
           "receipt time in seconds since the start. The states the library reports\n"
           "(active, idle, touch-to-wake, stopped) go to stderr as \"touchd: state\n"
           "...\".\n"
           "\n"
           "The second form starts the library, waits for the first frame, sends\n"
           "one shell command (for example \"touchd cmd help\"), prints its text on\n"
           "stdout and \"touchd: result N\" on stderr, and shuts down. Arguments are\n"
           "whole numbers (0x... for hex, negative allowed); after \"--\" every word\n"
           "is an argument.\n"
           "\n"
           "options:\n"
           "  --lib PATH        library to load (default: " +
           defaultLib +
           ",\n"
           "                    the library on a simulated ZRK20H controller)\n"
           "  --uri URI         URI handed to the remote open (default: \"touch\")\n"
           "  --config FILE     configuration packet to send instead of the built-in\n"
           "                    packet for the simulated panel\n"
           "  --panel NAME      the simulated controller and its demo panel: zrk20h\n"
           "                    (default), zrk21s or zrk20s\n"
           "  --dump-config FILE  write the built-in packet to FILE and exit\n"
           "  --frames N        stop after N frames (counted from the events' frame\n"
           "                    ids and log packets, printed or not)\n"
           "  --seconds S       stop after S seconds (0 to 1e8)\n"
           "  --json            one JSON object per line instead of text\n"
           "  --log             print each event's log packet (container tag,\n"
           "                    sequence, length, sub-packets)\n"
           "  --save-log FILE   write every log packet received (the metadata packet\n"
           "                    first) to FILE, end to end, as logdump reads them\n"
           "  --scene NAME      what the simulated panel plays, again and again\n"
           "                    (default: swipe):\n" +
           scenes() +
           "  --once            play the scene once and end the run when it is over\n"
           "  --defect DEFECT   a defect of the simulated panel, for the inspection\n"
           "                    commands (again for several): " +
           std::string(sim::defect_names()) +
           "\n"
           "  --truth FILE      write the scene's truth to FILE as CSV, a header\n"
           "                    \"frame,t_us,id,state,x,y\" and one line per contact\n"
           "                    and frame: the controller's frame number and scene\n"
           "                    time, the contact's id (new ids each play), down in\n"
           "                    its first frame, move, up in the first frame it is\n"
           "                    gone, and its position in screen pixels\n"
           "  --no-logging      leave the library's logging off: the framework then\n"
           "                    queues only events with touches and the lift\n"
           "  --log-mask MASK   algorithm log mask to send (default: none sent)\n"
           "  --idle-log-mask MASK  what the controller's microcontroller logs while\n"
           "                    it scans in idle or touch-to-wake (0 to 0xFFFF; 0x10\n"
           "                    idle frames, 0x20 with their baselines: logdump --grid\n"
           "                    then shows the frame minus its baseline), set in the\n"
           "                    built-in packet; only the ZRK21S logs this way\n"
           "  --buttons N       give the zrk21s or zrk20s panel N buttons (0 to 4) on\n"
           "                    RX lines and a TX line of their own, with their\n"
           "                    production-test goldens, in the built-in packet\n"
           "  --ttw MASK        arm touch-to-wake with MASK (0x20 double tap, 0x40\n"
           "                    character gesture, 0x08 controller debug) before the stop\n"
           "  --ttw-after S     arm it and stop the library S seconds into the run; the\n"
           "                    run goes on in touch-to-wake (a wake is reported as\n"
           "                    \"touchd: wake ...\") until --seconds, --once or Ctrl-C\n"
           "  --level N         access level of \"cmd\" (0 to 255; default 0)\n"
           "  --out-len N       output buffer of \"cmd\" in bytes (default 131072,\n"
           "                    enough for every command)\n"
           "  --quiet           print no events, only the summary\n"
           "  --blob            detect finger blobs with the gesture engine and print\n"
           "                    its blob events (kind, fingers, box, gesture)\n"
           "  --train NAME      record the scene's next three drawings (from the\n"
           "                    gesture engine's log packets), train them as the user\n"
           "                    symbol NAME, and show NAME when it is drawn again\n"
           "  --help            this text\n"
           "\n"
           "The library's log lines go to stderr from the level TOUCH_LOG_LEVEL names\n"
           "(0 to 4, default 3); any other value is refused.\n"
           "\n"
           "Exit status: 0 when every step succeeded, 1 when a step failed, 2 for\n"
           "bad options, 3 when the command ran and its result was not 0.\n";
}

// Works in one pass that writes into *o as it reads, followed by checks on combinations. A
// repeated option overwrites its earlier value, while --defect and command arguments accumulate.
// After kRefused, *o may be partly filled and *why holds the reason. The checks rely on *o
// starting with the defaults from Options, since -1, 0 or an empty string stands for "not given".
ParseResult ParseOptions(int argc, const char* const* argv, Options* o, std::string* why) {
    bool argsOnly = false;  // after "--"
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Tested before the option names, so that "-5" after "cmd NAME" is an argument and not an
        // unknown option. Options may still be mixed in: "cmd foo 1 --json 2" gives the arguments
        // 1 and 2 and sets json.
        if (argsOnly || (o->cmd && !o->cmdName.empty() && numberLike(argv[i]))) {
            int32_t v = 0;
            // Only words after "--" can get here without a command. In "touchd -- cmd help" the
            // word "cmd" is already taken as an argument, so the line is refused.
            if (!o->cmd) {
                *why = "'" + a + "' after \"--\" needs \"cmd NAME\" before it";
                return ParseResult::kRefused;
            }
            if (!commandArg(argv[i], &v)) {
                *why = "command argument '" + a +
                       "' is not a whole number from -2147483648 to 4294967295";
                return ParseResult::kRefused;
            }
            o->cmdArgs.push_back(v);
            continue;
        }
        // Matches only the first "--". A second one is taken by the branch above as an argument
        // and refused as not a number.
        if (a == "--") {
            argsOnly = true;
            continue;
        }
        if (a == "cmd" && !o->cmd) {
            o->cmd = true;
            // A word that starts with a dash is not taken as the name, so "cmd --json" is reported
            // as a missing name instead of sending a command called "--json".
            if (i + 1 >= argc || argv[i + 1][0] == '-') {
                *why = "cmd needs a command name";
                return ParseResult::kRefused;
            }
            o->cmdName = argv[++i];
            continue;
        }
        auto value = [&](const char** out) {
            // Takes the next word whatever it looks like and moves i past it. So "--frames -5"
            // reaches the range check, and "--uri --json" uses "--json" as the URI. On failure
            // *out is not touched, which leaves the callers' s null.
            if (i + 1 >= argc) {
                *why = a + " needs a value";
                return false;
            }
            *out = argv[++i];
            return true;
        };
        // A whole number within [lo, hi].
        auto number = [&](long* out, long long lo, long long hi) {
            const char* s = nullptr;
            if (!value(&s)) return false;
            long long x = 0;
            if (!wholeNumber(s, &x)) {
                *why = a + ": '" + s + "' is not a whole number";
                return false;
            }
            // Compared as long long, before the cast to long, so a large input is refused instead
            // of being cut down to a value in range. *out is written only after both checks pass.
            if (x < lo || x > hi) {
                *why = a + ": " + s + " is out of range (" + std::to_string(lo) + " to " +
                       std::to_string(hi) + ")";
                return false;
            }
            *out = static_cast<long>(x);
            return true;
        };
        auto path = [&](std::string* out) {
            const char* s = nullptr;
            if (!value(&s)) return false;
            // An empty string in Options means the path was not given, as the config and saveLog
            // checks after the loop rely on. Accepting "" here would make a given option look
            // absent.
            if (*s == '\0') {
                *why = a + " needs a non-empty path";
                return false;
            }
            *out = s;
            return true;
        };
        // Seconds from 0 to 1e8, fractions allowed.
        auto duration = [&](double* out) {
            const char* s = nullptr;
            if (!value(&s)) return false;
            char* end = nullptr;
            errno = 0;
            // strtod also reports ERANGE for a number too small to represent, such as 1e-400. The
            // test for a size above 1 below separates the two cases: 1e400 is too large, while
            // 1e-400 passes as practically zero.
            const double x = strtod(s, &end);
            // strtod gives an infinity with ERANGE for a number too large,
            // and without it for "inf".
            const bool tooLarge = errno == ERANGE && std::fabs(x) > 1;
            if (end == s || *end != '\0') {
                *why = a + ": '" + s + "' is not a number";
                return false;
            }
            // NaN has to be caught here, because it would pass the range check: both x < 0 and x >
            // kMaxSeconds are false for it. An overflow is left to the next check, so "1e400" is
            // called out of range and "inf" not finite.
            if (!tooLarge && !std::isfinite(x)) {
                *why = a + ": '" + s + "' is not a finite number";
                return false;
            }
            // Refusing negative values also keeps -1 free to mean "not given" in seconds and
            // ttwAfter.
            if (tooLarge || x < 0 || x > kMaxSeconds) {
                *why = a + ": " + s + " is out of range (0 to 1e8)";
                return false;
            }
            *out = x;
            return true;
        };
        long n = 0;
        // The helpers set *why before they return false, so a branch only has to pass the result
        // on in ok, and the test at the end of the loop body refuses.
        bool ok = true;
        if (a == "--help" || a == "-h") {
            // Returns at once: words after --help are not looked at and the combination checks are
            // skipped. A bad option before it has already been refused.
            return ParseResult::kHelp;
        } else if (a == "--lib") {
            ok = path(&o->lib);
        } else if (a == "--uri") {
            const char* s = nullptr;
            // Unlike a path, the URI may be empty, so this uses value() directly.
            ok = value(&s);
            if (ok) o->uri = s;
        } else if (a == "--config") {
            ok = path(&o->config);
        } else if (a == "--panel") {
            const char* s = nullptr;
            ok = value(&s);
            // s is still null when the value is missing, and a std::string must not be built from
            // a null pointer.
            const std::string name = ok ? s : "";
            if (ok && name != "zrk20h" && name != "zrk21s" && name != "zrk20s") {
                *why = "--panel: '" + name + "' is not zrk20h, zrk21s or zrk20s";
                return ParseResult::kRefused;
            }
            if (ok) o->panel = s;
        } else if (a == "--defect") {
            const char* s = nullptr;
            ok = value(&s);
            sim::PanelDefect d;
            // Parsed only to check it: d is dropped and the text itself is stored. The parser
            // leaves its reason in *why, which then gets the option's name in front.
            if (ok && !sim::parse_defect(s, &d, why)) {
                *why = "--defect: " + *why;
                return ParseResult::kRefused;
            }
            if (ok) o->defects.push_back(s);
        } else if (a == "--dump-config") {
            ok = path(&o->dumpConfig);
        } else if (a == "--save-log") {
            ok = path(&o->saveLog);
        } else if (a == "--scene") {
            const char* s = nullptr;
            ok = value(&s);
            // The ok test comes first because s is null when the value is missing.
            if (ok && std::find(sim::scene_names().begin(), sim::scene_names().end(),
                                std::string(s)) == sim::scene_names().end()) {
                *why = std::string("--scene: unknown scene '") + s +
                       "' (scenes: " + sim::scene_name_list() + ")";
                ok = false;
            }
            if (ok) o->scene = s;
        } else if (a == "--once") {
            o->once = true;
        } else if (a == "--truth") {
            ok = path(&o->truth);
        } else if (a == "--frames") {
            // Starts at 1, so 0 is refused; running without a limit is the default -1 and cannot
            // be asked for by a value.
            ok = number(&o->frames, 1, INT32_MAX);
        } else if (a == "--seconds") {
            ok = duration(&o->seconds);
        } else if (a == "--ttw-after") {
            ok = duration(&o->ttwAfter);
        } else if (a == "--json") {
            o->json = true;
        } else if (a == "--log") {
            o->log = true;
        } else if (a == "--no-logging") {
            o->noLogging = true;
        } else if (a == "--blob") {
            o->blob = true;
        } else if (a == "--train") {
            const char* s = nullptr;
            ok = value(&s);
            // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would
            // otherwise be negative and count as control characters.
            if (ok && (*s == '\0' || strpbrk(s, "\"\\") != nullptr ||
                       std::any_of(s, s + strlen(s),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x20; }))) {
                *why = "--train needs a name without quotes, backslashes or control characters";
                ok = false;
            }
            if (ok) o->train = s;
        } else if (a == "--log-mask") {
            // Mask 0 can be told from the default -1, so an explicit zero mask differs from giving
            // none.
            ok = number(&o->logMask, 0, UINT32_MAX);
        } else if (a == "--idle-log-mask") {
            // Here the default is 0 itself, so "--idle-log-mask 0" is the same as leaving the
            // option out and passes the panel and config checks below.
            ok = number(&o->idleLogMask, 0, UINT16_MAX);
        } else if (a == "--buttons") {
            ok = number(&o->buttons, 0, 4);
        } else if (a == "--ttw") {
            ok = number(&o->ttw, 0, UINT32_MAX);
            // The known bits add up to 0x68. So 0x60 passes, while 0x21 is refused with 0x1 named
            // as the unknown part. Mask 0 passes too and counts as given in the later checks,
            // which test for ttw >= 0.
            if (ok && (static_cast<unsigned long>(o->ttw) & ~kKnownTtwBits) != 0) {
                char b[160];
                snprintf(b, sizeof b,
                         "--ttw: 0x%lx has bits the library does not know (0x%lx; it knows 0x08 "
                         "controller debug, 0x20 double tap, 0x40 character gesture)",
                         static_cast<unsigned long>(o->ttw),
                         static_cast<unsigned long>(o->ttw) & ~kKnownTtwBits);
                *why = b;
                ok = false;
            }
        } else if (a == "--level") {
            // number() writes a long and level is an int, hence the detour through n. The range
            // makes the cast lossless.
            ok = number(&n, 0, 255);
            o->level = static_cast<int>(n);
        } else if (a == "--out-len") {
            // The upper limit is 16777216 bytes; 0 is accepted.
            ok = number(&o->outLen, 0, 1 << 24);
        } else if (a == "--quiet") {
            o->quiet = true;
        } else if (a[0] == '-') {
            *why = "unknown option '" + a + "' (see --help)";
            return ParseResult::kRefused;
        } else {
            *why = "unexpected argument '" + a + "' (see --help)";
            // An empty word ends up here as well, since a[0] of an empty string is the terminator
            // and not a dash.
            return ParseResult::kRefused;
        }
        if (!ok) return ParseResult::kRefused;
    }
    // Combinations are checked after the loop, so the order of the options does not matter. The
    // first rule broken gives the reason, and later ones are not reported.
    if (o->log && o->noLogging) {
        *why = "--log needs the library's logging; it cannot go with --no-logging";
        return ParseResult::kRefused;
    }
    // Tests for >= 0, because 0 seconds is a valid time; only the default -1 means the option was
    // not given.
    if (o->ttwAfter >= 0 && o->ttw < 0) {
        *why = "--ttw-after needs --ttw MASK";
        return ParseResult::kRefused;
    }
    if (o->ttwAfter >= 0 && o->cmd) {
        *why = "--ttw-after cannot go with cmd: a command runs on the scanning controller";
        return ParseResult::kRefused;
    }
    // The panel defaults to zrk20h, so a non-zero mask without --panel is refused too.
    if (o->idleLogMask != 0 && o->panel != "zrk21s") {
        // The other controllers' drivers have no microcontroller logging.
        *why =
            "--idle-log-mask needs --panel zrk21s: only its microcontroller logs while it "
            "scans";
        return ParseResult::kRefused;
    }
    if (o->buttons != 0 && o->panel != "zrk21s" && o->panel != "zrk20s") {
        *why = "--buttons needs --panel zrk21s or zrk20s: the multi-drive panels have them";
        return ParseResult::kRefused;
    }
    if (o->buttons != 0 && !o->config.empty()) {
        *why = "--buttons sets the built-in packet; it cannot go with --config";
        return ParseResult::kRefused;
    }
    if (o->idleLogMask != 0 && !o->config.empty()) {
        *why = "--idle-log-mask sets the built-in packet; it cannot go with --config";
        return ParseResult::kRefused;
    }
    if (!o->saveLog.empty() && o->noLogging) {
        *why = "--save-log needs the library's logging; it cannot go with --no-logging";
        return ParseResult::kRefused;
    }
    if (!o->train.empty() && o->noLogging) {
        *why =
            "--train records its samples from the library's log packets; it cannot go with "
            "--no-logging";
        return ParseResult::kRefused;
    }
    if (!o->train.empty() && (o->once || o->cmd || o->ttw >= 0)) {
        *why =
            "--train needs the scene drawn again and again in active scanning: it cannot go "
            "with --once, --ttw or cmd";
        return ParseResult::kRefused;
    }
    // Nothing has been opened or loaded so far: paths are only known to be non-empty. lib keeps
    // the value it came in with when --lib was not given, so the caller has to supply the default.
    return ParseResult::kRun;
}

}  // namespace touchd
