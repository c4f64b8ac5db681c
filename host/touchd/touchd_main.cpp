// touchd: the host daemon stand-in. Loads the touch library through the RPC
// runtime, configures, initialises and starts it, prints touch events from
// its own event thread, and shuts everything down in order on Ctrl-C or
// after a number of events or seconds.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim_board.h"
#include "touch_client.h"
#include "zipcall/zipcall_hooks.h"
#include "zipcall/zipcall_runtime.h"

#ifndef TOUCHD_DEFAULT_LIB
#define TOUCHD_DEFAULT_LIB "libtouch.so"
#endif

namespace {

const char kUsage[] =
    "usage: touchd [options]\n"
    "       touchd cmd NAME [ARG...] [options]\n"
    "\n"
    "Runs the touch library the way the host daemon does: open, configure,\n"
    "initialise, start, print every touch event, then stop, de-initialise and\n"
    "close on Ctrl-C (or SIGTERM), or after --frames / --seconds.\n"
    "\n"
    "The second form sends one shell command (for example \"touchd cmd help\")\n"
    "after initialisation, prints its result and text, and shuts down.\n"
    "\n"
    "options:\n"
    "  --lib PATH        library to load (default: " TOUCHD_DEFAULT_LIB
    ",\n"
    "                    the library on a simulated ZRK20H controller)\n"
    "  --uri URI         URI handed to the remote open (default: \"touch\")\n"
    "  --config FILE     configuration packet to send instead of the built-in\n"
    "                    packet for the simulated panel\n"
    "  --dump-config FILE  write the built-in packet to FILE and exit\n"
    "  --frames N        stop after N touch events (default: run until Ctrl-C)\n"
    "  --seconds S       stop after S seconds\n"
    "  --json            one JSON object per event instead of one text line\n"
    "  --log             switch logging on and print each event's log packet\n"
    "                    (container tag, sequence, length, sub-packets)\n"
    "  --log-mask MASK   algorithm log mask sent with --log (default: none sent)\n"
    "  --ttw MASK        arm touch-to-wake with MASK before the stop\n"
    "  --level N         access level of \"cmd\" (0, 254 or 255; default 0)\n"
    "  --out-len N       output buffer of \"cmd\" in bytes (default 65536)\n"
    "  --quiet           print no events, only the summary\n"
    "  --help            this text\n"
    "\n"
    "Exit status: 0 when every step succeeded, 1 when a step failed, 2 for\n"
    "bad options.\n";

struct Options {
    std::string lib = TOUCHD_DEFAULT_LIB;
    std::string uri = "touch";
    std::string config;
    std::string dumpConfig;
    long frames = -1;
    double seconds = -1;
    bool json = false;
    bool log = false;
    long logMask = -1;
    long ttw = -1;
    int level = 0;
    long outLen = 65536;
    bool quiet = false;
    bool cmd = false;
    std::string cmdName;
    std::vector<int32_t> cmdArgs;
};

bool parseLong(const char* s, long* v) {
    char* end = nullptr;
    errno = 0;
    long x = std::strtol(s, &end, 0);
    if (errno != 0 || end == s || *end != '\0') return false;
    *v = x;
    return true;
}

int parseArgs(int argc, char** argv, Options* o) {
    int i = 1;
    if (i < argc && std::strcmp(argv[i], "cmd") == 0) {
        o->cmd = true;
        ++i;
        if (i >= argc || argv[i][0] == '-') {
            std::fprintf(stderr, "touchd: cmd needs a command name\n");
            return 2;
        }
        o->cmdName = argv[i++];
        while (i < argc && argv[i][0] != '-') {
            long v;
            if (!parseLong(argv[i], &v)) {
                std::fprintf(stderr, "touchd: bad command argument '%s'\n", argv[i]);
                return 2;
            }
            o->cmdArgs.push_back(static_cast<int32_t>(v));
            ++i;
        }
    }
    for (; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char** out) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "touchd: %s needs a value\n", a.c_str());
                return false;
            }
            *out = argv[++i];
            return true;
        };
        auto number = [&](long* out) {
            const char* s;
            if (!value(&s)) return false;
            if (!parseLong(s, out)) {
                std::fprintf(stderr, "touchd: bad number '%s' for %s\n", s, a.c_str());
                return false;
            }
            return true;
        };
        const char* s = nullptr;
        long n = 0;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 1;
        } else if (a == "--lib") {
            if (!value(&s)) return 2;
            o->lib = s;
        } else if (a == "--uri") {
            if (!value(&s)) return 2;
            o->uri = s;
        } else if (a == "--config") {
            if (!value(&s)) return 2;
            o->config = s;
        } else if (a == "--dump-config") {
            if (!value(&s)) return 2;
            o->dumpConfig = s;
        } else if (a == "--frames") {
            if (!number(&o->frames) || o->frames < 0) return 2;
        } else if (a == "--seconds") {
            if (!value(&s)) return 2;
            char* end = nullptr;
            o->seconds = std::strtod(s, &end);
            if (end == s || *end != '\0' || o->seconds < 0) {
                std::fprintf(stderr, "touchd: bad number '%s' for --seconds\n", s);
                return 2;
            }
        } else if (a == "--json") {
            o->json = true;
        } else if (a == "--log") {
            o->log = true;
        } else if (a == "--log-mask") {
            if (!number(&o->logMask)) return 2;
        } else if (a == "--ttw") {
            if (!number(&o->ttw)) return 2;
        } else if (a == "--level") {
            if (!number(&n) || n < 0 || n > 255) return 2;
            o->level = static_cast<int>(n);
        } else if (a == "--out-len") {
            if (!number(&o->outLen) || o->outLen < 0 || o->outLen > (1 << 24)) return 2;
        } else if (a == "--quiet") {
            o->quiet = true;
        } else {
            std::fprintf(stderr, "touchd: unknown option '%s' (see --help)\n", a.c_str());
            return 2;
        }
    }
    return 0;
}

std::string hex(uint64_t v) {
    char b[32];
    std::snprintf(b, sizeof b, "0x%llx", static_cast<unsigned long long>(v));
    return b;
}

std::string describeLog(const touchd::Event& ev) {
    if (!ev.logInfoPresent) return "";
    const uint8_t* p = static_cast<const uint8_t*>(zipcall_hooks_host_ptr(ev.logAddr, ev.logSize));
    touchd::LogPacket lp;
    if (p == nullptr || !touchd::DecodeLogPacket(p, ev.logSize, &lp)) return "unreadable";
    std::string s = "tag=" + hex(lp.tag) + " seq=" + std::to_string(lp.seq) +
                    " len=" + std::to_string(lp.length) + " subs=";
    for (size_t i = 0; i < lp.subs.size(); ++i) {
        if (i) s += ",";
        s += hex(lp.subs[i].first) + ":" + std::to_string(lp.subs[i].second);
    }
    return s;
}

void printEvent(const touchd::Event& ev, const Options& o) {
    const int nf = ev.numFrame < 0 ? 0 : (ev.numFrame > 5 ? 5 : ev.numFrame);
    std::string line;
    if (o.json) {
        line = "{\"frameID\":" + std::to_string(ev.frameID) +
               ",\"numFrame\":" + std::to_string(ev.numFrame) + ",\"frames\":[";
        for (int f = 0; f < nf; ++f) {
            const touchd::Frame& fr = ev.frame[f];
            if (f) line += ",";
            line += "{\"drop\":" + std::to_string(fr.isDropFrame) +
                    ",\"hasTouch\":" + std::to_string(fr.hasTouch) +
                    ",\"buttons\":" + std::to_string(fr.buttonStatus) + ",\"touches\":[";
            const int nt = fr.numTouch < 0 ? 0 : (fr.numTouch > 10 ? 10 : fr.numTouch);
            for (int t = 0; t < nt; ++t) {
                const touchd::Point& p = fr.pt[t];
                if (t) line += ",";
                line += "{\"id\":" + std::to_string(p.id) + ",\"x\":" + std::to_string(p.x) +
                        ",\"y\":" + std::to_string(p.y) +
                        ",\"stylus\":" + std::to_string(p.bStylus) +
                        ",\"major\":" + std::to_string(p.major) +
                        ",\"minor\":" + std::to_string(p.minor) +
                        ",\"orientation\":" + std::to_string(p.orientation) +
                        ",\"area\":" + std::to_string(p.area) + "}";
            }
            line += "]}";
        }
        line += "]";
        if (ev.logInfoPresent) {
            line += ",\"log\":{\"addr\":\"" + hex(ev.logAddr) +
                    "\",\"size\":" + std::to_string(ev.logSize) + ",\"packet\":\"" +
                    describeLog(ev) + "\"}";
        }
        line += "}";
    } else {
        line = ev.frameID == touchd::kStopFrameId ? std::string("frame stop")
                                                  : "frame " + std::to_string(ev.frameID);
        line += " outputs=" + std::to_string(ev.numFrame);
        for (int f = 0; f < nf; ++f) {
            const touchd::Frame& fr = ev.frame[f];
            line += " |";
            if (fr.isDropFrame) line += " drop";
            if (fr.buttonStatus) line += " buttons=" + hex(fr.buttonStatus);
            const int nt = fr.numTouch < 0 ? 0 : (fr.numTouch > 10 ? 10 : fr.numTouch);
            if (nt == 0) line += " no touch";
            for (int t = 0; t < nt; ++t) {
                const touchd::Point& p = fr.pt[t];
                line += " #" + std::to_string(p.id) + "@(" + std::to_string(p.x) + "," +
                        std::to_string(p.y) + ")";
            }
        }
        if (ev.logInfoPresent) {
            line += " log=" + hex(ev.logAddr) + "/" + std::to_string(ev.logSize) + " [" +
                    describeLog(ev) + "]";
        }
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Shared between the main thread, the event thread and the signal thread.
struct RunState {
    std::mutex lock;
    std::condition_variable cv;
    bool stopRequested = false;
    bool eventThreadDone = false;
    long events = 0;
    int signal = 0;
};

bool readFile(const std::string& path, std::vector<uint8_t>* out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

bool step(const char* what, int r) {
    if (r != 0) {
        std::fprintf(stderr, "touchd: %s failed (%d)\n", what, r);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    int pr = parseArgs(argc, argv, &o);
    if (pr == 1) return 0;  // --help
    if (pr != 0) return 2;

    std::vector<uint8_t> packet;
    if (!o.dumpConfig.empty()) {
        packet = touchd::DefaultConfigPacket();
        std::ofstream f(o.dumpConfig, std::ios::binary);
        f.write(reinterpret_cast<const char*>(packet.data()),
                static_cast<std::streamsize>(packet.size()));
        if (!f) {
            std::fprintf(stderr, "touchd: cannot write %s\n", o.dumpConfig.c_str());
            return 1;
        }
        return 0;
    }
    if (o.config.empty()) {
        packet = touchd::DefaultConfigPacket();
    } else if (!readFile(o.config, &packet) || packet.empty()) {
        std::fprintf(stderr, "touchd: cannot read configuration %s\n", o.config.c_str());
        return 1;
    }

    // Signals go to one thread of their own; the others never see them.
    sigset_t sigs;
    sigemptyset(&sigs);
    sigaddset(&sigs, SIGINT);
    sigaddset(&sigs, SIGTERM);
    sigaddset(&sigs, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &sigs, nullptr);

    // The simulated controller the library drives, scanning in real time;
    // the process's one copy of the platform is shared with the library.
    touchd::SimBoard board;
    board.AddDemoFinger();
    board.StartClock();

    zipcall::Runtime rt;
    std::string err;
    if (!rt.Load(o.lib, "Zipcall_Touch_skel_handle_invoke", &err)) {
        std::fprintf(stderr, "touchd: cannot load %s: %s\n", o.lib.c_str(), err.c_str());
        return 1;
    }
    zipcall::RemoteHandle remote = 0;
    if (!step("open", rt.Open(o.uri, &remote))) return 1;
    touchd::Client client(rt, remote);
    // The simulated panel of the library variant scans between start and stop.
    using PumpFn = void (*)(int);
    PumpFn pump = reinterpret_cast<PumpFn>(rt.Symbol("touch_sim_pump_enable"));

    bool ok = true;
    uint32_t handle = 0;
    bool opened = false, inited = false, started = false;
    RunState rs;

    std::thread sigThread([&] {
        int sig = 0;
        sigwait(&sigs, &sig);
        std::lock_guard<std::mutex> g(rs.lock);
        if (sig != SIGUSR1) rs.signal = sig;
        rs.stopRequested = true;
        rs.cv.notify_all();
    });

    std::thread eventThread;
    ok = step("KYT_OpenSys", client.OpenSys(&handle));
    opened = ok;
    if (ok) {
        uint32_t bitmap = 0;
        ok = step("KYT_SetParams", client.SetParams(handle, packet, &bitmap));
        if (ok && bitmap != 0) {
            std::fprintf(stderr, "touchd: configuration sub-packets refused: bitmap 0x%x\n",
                         bitmap);
        }
    }
    if (ok) {
        ok = step("KYT_Init", client.Init(handle));
        inited = ok;
    }
    if (ok)
        ok = step("KYT_DownloadFirmware",
                  client.DownloadFirmware(handle, touchd::DefaultKordFirmware()));
    if (ok && o.log) {
        ok = step("KYT_ToggleLogging", client.ToggleLogging(handle, true));
    }
    if (ok && o.log && o.logMask >= 0) {
        zipcall::Packer in(8);
        in.u32(0, handle).u32(4, static_cast<uint32_t>(o.logMask));
        zipcall::Call c(touchd::kSetLogMask);
        c.In(in.data(), 8);
        ok = step("KYT_SetLogMask", c.Invoke(rt, remote));
    }

    if (ok && o.cmd) {
        int32_t result = 0;
        std::string text;
        ok = step("KYT_SendCommand",
                  client.SendCommand(handle, o.cmdName, o.cmdArgs, static_cast<uint8_t>(o.level),
                                     static_cast<uint32_t>(o.outLen), &result, &text));
        if (ok) {
            std::printf("%s", text.c_str());
            if (!text.empty() && text.back() != '\n') std::printf("\n");
            std::printf("result %d\n", result);
        }
    } else if (ok) {
        eventThread = std::thread([&] {
            int failures = 0;
            for (;;) {
                touchd::Event ev;
                int r = client.GetTouchEvent(handle, &ev);
                if (r == 3) break;  // the framework is going down
                if (r != 0) {
                    // Failures repeat only when something is badly wrong.
                    if (++failures > 100) {
                        std::fprintf(stderr, "touchd: KYT_GetTouchEvent keeps failing (%d)\n", r);
                        break;
                    }
                    continue;
                }
                failures = 0;
                if (!o.quiet) printEvent(ev, o);
                std::lock_guard<std::mutex> g(rs.lock);
                ++rs.events;
                if (o.frames >= 0 && rs.events >= o.frames) rs.stopRequested = true;
                rs.cv.notify_all();
            }
            std::lock_guard<std::mutex> g(rs.lock);
            rs.eventThreadDone = true;
            rs.cv.notify_all();
        });
        ok = step("KYT_Start", client.Start(handle));
        started = ok;
        if (ok && pump != nullptr) pump(1);
        if (ok) {
            std::unique_lock<std::mutex> g(rs.lock);
            auto done = [&] {
                return rs.stopRequested || rs.eventThreadDone ||
                       (o.frames >= 0 && rs.events >= o.frames);
            };
            if (o.seconds >= 0) {
                auto until = std::chrono::steady_clock::now() +
                             std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                 std::chrono::duration<double>(o.seconds));
                rs.cv.wait_until(g, until, done);
            } else {
                rs.cv.wait(g, done);
            }
        }
    }

    // Shutdown in the host order; each step runs only if its pair ran.
    if (started) {
        if (pump != nullptr) pump(0);
        if (o.ttw >= 0) step("KYT_SetTTW", client.SetTTW(handle, static_cast<uint32_t>(o.ttw)));
        ok = step("KYT_Stop", client.Stop(handle)) && ok;
    }
    bool deinited = true;
    if (inited) {
        deinited = step("KYT_DeInit", client.DeInit(handle));
        ok = deinited && ok;
    }
    if (!deinited && eventThread.joinable()) {
        // The event thread stays blocked inside the library: the library
        // cannot be closed or unloaded under it.
        std::fprintf(stderr, "touchd: event thread still blocked; exiting without close\n");
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (eventThread.joinable()) eventThread.join();
    if (opened) ok = step("KYT_CloseSys", client.CloseSys(handle)) && ok;
    ok = step("close", rt.Close(remote)) && ok;
    rt.Unload();

    pthread_kill(sigThread.native_handle(), SIGUSR1);
    sigThread.join();
    board.StopClock();

    std::fprintf(stderr, "touchd: %ld events%s\n", rs.events,
                 rs.signal != 0 ? " (interrupted)" : "");
    return ok ? 0 : 1;
}
