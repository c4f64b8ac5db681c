// touchd, logdump and cfgdump as a user runs them: each refused option and
// its message, the exit codes, a run's header, states, times and frame
// count, commands after the start, the --save-log / logdump round trip, and
// cfgdump's names from the library's tables.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <math.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "afecfg/afecfg.h"
#include "algocfg/algocfg.h"
#include "cfgpkt/cfg_tables.h"
#include "cfgpkt/cfgpkt.h"
#include "../support/text_search.h"
#include "touch_client.h"

extern char** environ;

namespace {

struct Result {
    int status = -1;
    std::string out, err;
};

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A scratch directory of this test, removed with it.
class Scratch {
  public:
    Scratch() {
        char tmpl[] = "/tmp/host_tools_XXXXXX";
        dir_ = mkdtemp(tmpl);
    }
    ~Scratch() {
        const std::string cmd = "rm -rf '" + dir_ + "'";
        if (system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << dir_;
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    const std::string& dir() const { return dir_; }

  private:
    std::string dir_;
};

// Runs `bin` with `args` and, added to this process's environment, `env`
// ("NAME=value"), its output in files, and waits for it.
Result run(const char* bin, const std::vector<std::string>& args,
           const std::vector<std::string>& env = {}) {
    Scratch s;
    const std::string out = s.path("out"), err = s.path("err");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(bin));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
    envp.push_back(nullptr);
    pid_t pid = 0;
    Result r;
    if (posix_spawn(&pid, bin, &fa, nullptr, argv.data(), envp.data()) == 0) {
        int st = 0;
        waitpid(pid, &st, 0);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    posix_spawn_file_actions_destroy(&fa);
    r.out = readFile(out);
    r.err = readFile(err);
    return r;
}

using testtext::Count;
using testtext::Has;

// One run of a tool: its arguments, exit status and a text its stderr holds.
struct ToolCase {
    std::vector<std::string> args;
    int status;
    std::string err;
};

void expectRuns(const char* bin, const std::vector<ToolCase>& cases) {
    for (const ToolCase& c : cases) {
        const Result r = run(bin, c.args);
        const std::string what = c.args.empty() ? std::string("(no arguments)") : c.args[0];
        EXPECT_EQ(c.status, r.status) << what;
        EXPECT_TRUE(Has(r.err, c.err)) << c.err << "\ngot: " << r.err;
    }
}

TEST(Touchd, EveryRefusedOptionSaysWhy) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--frames"}, "touchd: --frames needs a value"},
        {{"--frames", "0"}, "touchd: --frames: 0 is out of range (1 to 2147483647)"},
        {{"--frames", "-3"}, "touchd: --frames: -3 is out of range"},
        {{"--frames", "ten"}, "touchd: --frames: 'ten' is not a whole number"},
        {{"--frames", "99999999999"}, "touchd: --frames: 99999999999 is out of range"},
        {{"--seconds", "inf"}, "touchd: --seconds: 'inf' is not a finite number"},
        {{"--seconds", "-inf"}, "touchd: --seconds: '-inf' is not a finite number"},
        {{"--seconds", "nan"}, "touchd: --seconds: 'nan' is not a finite number"},
        {{"--seconds", "1e300"}, "touchd: --seconds: 1e300 is out of range (0 to 1e8)"},
        {{"--seconds", "1e400"}, "touchd: --seconds: 1e400 is out of range"},
        {{"--seconds", "-1"}, "touchd: --seconds: -1 is out of range"},
        {{"--seconds", "5s"}, "touchd: --seconds: '5s' is not a number"},
        {{"--level", "256"}, "touchd: --level: 256 is out of range (0 to 255)"},
        {{"--level", "-1"}, "touchd: --level: -1 is out of range"},
        {{"--out-len", "16777217"}, "touchd: --out-len: 16777217 is out of range (0 to 16777216)"},
        {{"--log-mask", "0x100000000"}, "touchd: --log-mask: 0x100000000 is out of range"},
        {{"--idle-log-mask", "0x10000"},
         "touchd: --idle-log-mask: 0x10000 is out of range (0 to 65535)"},
        {{"--idle-log-mask", "0x30"}, "touchd: --idle-log-mask needs --panel zrk21s"},
        {{"--panel", "zrk20s", "--idle-log-mask", "0x30"},
         "touchd: --idle-log-mask needs --panel zrk21s"},
        {{"--buttons", "5"}, "touchd: --buttons: 5 is out of range (0 to 4)"},
        {{"--buttons", "2"}, "touchd: --buttons needs --panel zrk21s or zrk20s"},
        {{"--panel", "zrk20s", "--buttons", "2", "--config", "f"},
         "touchd: --buttons sets the built-in packet; it cannot go with --config"},
        {{"--panel", "zrk21s", "--idle-log-mask", "0x30", "--config", "f"},
         "touchd: --idle-log-mask sets the built-in packet; it cannot go with --config"},
        {{"--ttw", "-1"}, "touchd: --ttw: -1 is out of range (0 to 4294967295)"},
        {{"--ttw", "0x80"},
         "touchd: --ttw: 0x80 has bits the library does not know (0x80; it knows 0x08 controller "
         "debug, 0x20 double tap, 0x40 character gesture)"},
        {{"--ttw", "0x1060"}, "touchd: --ttw: 0x1060 has bits the library does not know (0x1000;"},
        {{"--ttw-after", "1"}, "touchd: --ttw-after needs --ttw MASK"},
        {{"--ttw", "0x20", "--ttw-after", "soon"}, "touchd: --ttw-after: 'soon' is not a number"},
        {{"--ttw", "0x20", "--ttw-after", "-1"},
         "touchd: --ttw-after: -1 is out of range (0 to 1e8)"},
        {{"--ttw", "0x20", "--ttw-after", "1", "cmd", "help"},
         "touchd: --ttw-after cannot go with cmd"},
        {{"--config"}, "touchd: --config needs a value"},
        {{"--config", ""}, "touchd: --config needs a non-empty path"},
        {{"--save-log", ""}, "touchd: --save-log needs a non-empty path"},
        {{"--bogus"}, "touchd: unknown option '--bogus' (see --help)"},
        {{"stray"}, "touchd: unexpected argument 'stray' (see --help)"},
        {{"cmd"}, "touchd: cmd needs a command name"},
        {{"cmd", "--level", "255"}, "touchd: cmd needs a command name"},
        {{"cmd", "afeRead", "12x"},
         "touchd: command argument '12x' is not a whole number from -2147483648 to 4294967295"},
        {{"cmd", "afeRead", "4294967296"}, "touchd: command argument '4294967296' is not"},
        {{"cmd", "afeRead", "-2147483649"}, "touchd: command argument '-2147483649' is not"},
        {{"cmd", "x", "--", "--level"}, "touchd: command argument '--level' is not"},
        {{"--", "5"}, "touchd: '5' after \"--\" needs \"cmd NAME\" before it"},
        {{"--log", "--no-logging"}, "touchd: --log needs the library's logging"},
        {{"--save-log", "f", "--no-logging"}, "touchd: --save-log needs the library's logging"},
        {{"--scene"}, "touchd: --scene needs a value"},
        {{"--scene", "bogus"},
         "touchd: --scene: unknown scene 'bogus' (scenes: tap, swipe, pinch, ten-fingers, "
         "edge-swipe, none, charger-noise, palm, water, display-noise, rest, double-tap, "
         "symbol-c, symbol-v, symbol-x, symbol-e, symbol-m, symbol-s, symbol-z, symbol-w, "
         "symbol-w-back, symbol-v-back, symbol-circle-ccw, symbol-circle-cw, symbol-triangle, "
         "blob-flat, blob-two, blob-swipe-left, blob-swipe-right, blob-swipe-up, "
         "blob-swipe-down, blob-hold)"},
        {{"--train"}, "touchd: --train needs a value"},
        {{"--train", ""}, "touchd: --train needs a name without quotes"},
        {{"--train", "a\"b"}, "touchd: --train needs a name without quotes"},
        {{"--train", "t", "--no-logging"},
         "touchd: --train records its samples from the library's log packets"},
        {{"--train", "t", "--once"}, "touchd: --train needs the scene drawn again and again"},
        {{"--train", "t", "--ttw", "0x20"},
         "touchd: --train needs the scene drawn again and again"},
        {{"--scene", ""}, "touchd: --scene: unknown scene ''"},
        {{"--panel", "zrk99"}, "touchd: --panel: 'zrk99' is not zrk20h, zrk21s or zrk20s"},
        {{"--truth"}, "touchd: --truth needs a value"},
        {{"--truth", ""}, "touchd: --truth needs a non-empty path"},
    };
    for (const Case& c : cases) {
        const Result r = run(TOUCHD_BIN, c.args);
        EXPECT_EQ(2, r.status) << c.args[0];
        EXPECT_TRUE(Has(r.err, c.message)) << c.message << "\ngot: " << r.err;
        EXPECT_EQ("", r.out) << c.args[0];
    }
}

// A log level the platform does not know is refused before anything runs;
// the levels it knows run.
TEST(Touchd, TouchLogLevelMustBeALevel) {
    for (const char* bad : {"loud", "5", "-1", "3x", "10"}) {
        const Result r =
            run(TOUCHD_BIN, {"--frames", "1"}, {std::string("TOUCH_LOG_LEVEL=") + bad});
        EXPECT_EQ(2, r.status) << bad;
        EXPECT_TRUE(Has(r.err, std::string("touchd: TOUCH_LOG_LEVEL '") + bad +
                                   "' is not a log level (0 to 4)\n"))
            << r.err;
        EXPECT_EQ("", r.out) << bad;
    }
    for (const char* good : {"4", ""}) {
        const Result r =
            run(TOUCHD_BIN, {"--frames", "1", "--quiet"}, {std::string("TOUCH_LOG_LEVEL=") + good});
        EXPECT_EQ(0, r.status) << good << ": " << r.err;
    }
}

TEST(Touchd, AConfigurationThatCannotBeReadIsAnError) {
    Scratch s;
    const std::string empty = s.path("empty");
    writeFile(empty, {});
    struct Case {
        std::string path;
        const char* why;
    } cases[] = {
        {s.dir(), "is a directory"},
        {s.path("missing"), "No such file or directory"},
        {empty, "the file is empty"},
    };
    for (const Case& c : cases) {
        const Result r = run(TOUCHD_BIN, {"--config", c.path, "--frames", "1"});
        EXPECT_EQ(1, r.status) << c.path;
        EXPECT_TRUE(Has(r.err, "touchd: cannot read configuration " + c.path + ": " + c.why))
            << r.err;
    }
    const Result r = run(TOUCHD_BIN, {"--save-log", s.dir(), "--frames", "1"});
    EXPECT_EQ(1, r.status);
    EXPECT_TRUE(Has(r.err, "touchd: cannot write " + s.dir())) << r.err;
}

// A packet for another controller or another panel than the simulated one
// is refused with the reason; on its own controller it runs.
TEST(Touchd, AConfigurationForAnotherControllerOrPanelIsRefused) {
    Scratch s;
    afecfg::DemoPanel wide;
    wide.tx_count = 20;
    struct Case {
        const char* name;
        std::vector<uint8_t> packet;
        const char* panel;
        int status;
        const char* why;
    } cases[] = {
        {"zrk21s.cfg", touchd::DefaultConfigPacket(afecfg::Zrk21sDemoPanel()), "zrk20h", 1,
         "refused: it is for controller ZRK21S (0x00B3), the simulated one is ZRK20H (0x00C1) "
         "(see --panel)\n"},
        {"zrk20h.cfg", touchd::DefaultConfigPacket(), "zrk20s", 1,
         "refused: it is for controller ZRK20H (0x00C1), the simulated one is ZRK20S (0x00B2)"},
        {"wide.cfg", touchd::DefaultConfigPacket(wide), "zrk20h", 1,
         "refused: it is for a panel of 20 Tx x 14 Rx lines, the simulated ZRK20H (0x00C1) panel "
         "has 24 x 14\n"},
        {"own.cfg", touchd::DefaultConfigPacket(afecfg::Zrk21sDemoPanel()), "zrk21s", 0, ""},
    };
    for (const Case& c : cases) {
        const std::string path = s.path(c.name);
        writeFile(path, c.packet);
        const Result r =
            run(TOUCHD_BIN, {"--config", path, "--panel", c.panel, "--frames", "2", "--quiet"});
        EXPECT_EQ(c.status, r.status) << c.name << ": " << r.err;
        if (c.status != 0) {
            EXPECT_TRUE(Has(r.err, "touchd: configuration " + path + " " + c.why)) << r.err;
            EXPECT_FALSE(Has(r.err, "touchd: state")) << "nothing ran: " << r.err;
        }
    }
}

TEST(Touchd, HelpListsTheOptions) {
    const Result r = run(TOUCHD_BIN, {"--help"});
    EXPECT_EQ(0, r.status);
    for (const char* o :
         {"--frames", "--seconds",     "--save-log", "--config",    "--out-len",
          "--",       "--scene",       "--once",     "--truth",     "frame,t_us,id,state,x,y",
          "tap",      "swipe",         "pinch",      "ten-fingers", "edge-swipe",
          "none",     "charger-noise", "palm",       "water",       "display-noise",
          "rest",     "Exit status"})
        EXPECT_TRUE(Has(r.out, o)) << o;
}

// The truth of a scene played once, beside the run: the header, then each
// tap down in the first frame of its scene time and up in the first frame
// after its lift, at the screen position of its node.
TEST(Touchd, TruthIsWrittenBesideTheEvents) {
    Scratch s;
    const std::string file = s.path("truth.csv");
    const Result r = run(
        TOUCHD_BIN, {"--scene", "tap", "--once", "--truth", file, "--frames", "200", "--quiet"});
    ASSERT_EQ(0, r.status) << r.err;
    const std::string t = readFile(file);
    EXPECT_EQ(0u, t.find("frame,t_us,id,state,x,y\n")) << t;
    // The first tap at 1 s of scene time, (0.3, 0.3) of the panel: node
    // (6.9, 3.9), 77.125 x 100 pixels per node. Scene time runs with the
    // clock, so which frame sees it depends on the machine.
    const size_t down = t.find(",1,down,339.35,740.00\n");
    const size_t up = t.find(",1,up,339.35,740.00\n");
    ASSERT_NE(std::string::npos, down) << t;
    ASSERT_NE(std::string::npos, up) << t;
    EXPECT_LT(down, up);
    EXPECT_TRUE(Has(t, ",2,down,")) << t;
    EXPECT_EQ(1u, Count(t, ",1,down,"));
    EXPECT_EQ(1u, Count(t, ",1,up,"));
    EXPECT_LE(1u, Count(t, ",1,move,"));
    const Result bad = run(TOUCHD_BIN, {"--truth", s.path("no/such/dir"), "--frames", "1"});
    EXPECT_EQ(1, bad.status);
    EXPECT_TRUE(Has(
        bad.err, "touchd: cannot write " + s.path("no/such/dir") + ": No such file or directory"))
        << bad.err;
}

// Each simulated controller plays the tap scene through the real driver:
// the header names its panel, and the three taps come down and go up.
// The gesture records as the host reads them: a stroke event and a
// trajectory round trip within the record's limits, and a gesture log
// packet is read only while its entries stay inside it.
TEST(TouchdRecords, StrokeEventsTrajectoriesAndGestureLogs) {
    touchd::StrokePoints strokes(17, {{1, 2}, {3, 4}});  // 17 strokes of 2 points
    strokes[0].assign(400, {7, 8});                      // more points than fit
    std::vector<uint8_t> ev(touchd::kStrokeEventSize, 0xEE);
    ev[0] = 0x0E;  // 270
    ev[1] = 0x01;
    ev[2] = ev[3] = 0;
    touchd::EncodeTrajectory(strokes, ev.data() + 4);
    const touchd::StrokeEvent e = touchd::DecodeStrokeEvent(ev.data());
    EXPECT_EQ(270u, e.symbolId);
    ASSERT_EQ(1u, e.strokes.size()) << "the first stroke took all 360 points";
    EXPECT_EQ(touchd::kStrokeMaxPoints, e.strokes[0].size());
    strokes[0] = {{5, 6}};
    touchd::EncodeTrajectory(strokes, ev.data() + 4);
    const touchd::StrokeEvent f = touchd::DecodeStrokeEvent(ev.data());
    ASSERT_EQ(touchd::kStrokeMaxStrokes, f.strokes.size());
    EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{{5, 6}}), f.strokes[0]);
    EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{{1, 2}, {3, 4}}), f.strokes[14]);
    const std::vector<uint8_t> trng =
        touchd::EncodeTrainingData({strokes, strokes, strokes, strokes});
    ASSERT_EQ(touchd::kStrokeTrngDataSize, trng.size());
    EXPECT_EQ(3u, trng[0]);

    // A touch-to-wake packet of one stroke of ten points (188 bytes).
    auto put = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    std::vector<uint8_t> p(188, 0);
    const uint32_t head[] = {0x50657541u, 0,           188, 0x74736547u, 176, 1, 168, 1,  28,
                             271,         0x00575454u, 0,   1,           1,   2, 132, 124};
    for (size_t i = 0; i < std::size(head); ++i) put(p, 4 * i, head[i]);
    for (uint32_t k = 0; k < 10; ++k) {
        put(p, 68 + 12 * k, 100 + k);
        put(p, 72 + 12 * k, 200 + k);
    }
    touchd::GestureLog g;
    ASSERT_TRUE(touchd::DecodeGestureLog(p.data(), p.size(), &g));
    EXPECT_EQ(271u, g.symbolId);
    EXPECT_TRUE(g.touchToWake);
    ASSERT_EQ(1u, g.strokes.size());
    ASSERT_EQ(10u, g.strokes[0].size());
    EXPECT_EQ(std::make_pair(109, 209), g.strokes[0][9]);

    struct Bad {
        const char* name;
        size_t at;
        uint32_t value;
        size_t avail;
    } bad[] = {
        {"not AueP", 0, 0xA000, 188},
        {"longer than what arrived", 8, 189, 188},
        {"shorter than its header", 8, 40, 188},
        {"cut short", 8, 188, 100},
        {"entry past the end", 60, 144, 188},
        {"entry of half a point", 60, 130, 188},
        {"entry of another type", 56, 3, 188},
        {"one stroke more than there is", 48, 2, 188},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        std::vector<uint8_t> q = p;
        put(q, b.at, b.value);
        touchd::GestureLog out;
        out.symbolId = 7;
        EXPECT_FALSE(touchd::DecodeGestureLog(q.data(), b.avail, &out));
        EXPECT_EQ(7u, out.symbolId) << "left as it was";
    }
}

TEST(Touchd, EveryPanelPlaysTheTapScene) {
    struct Case {
        const char* panel;
        const char* lines;
    } cases[] = {
        {"zrk20h", "panel 24 Tx x 14 Rx lines"},
        {"zrk21s", "panel 16 Tx x 10 Rx lines"},
        {"zrk20s", "panel 18 Tx x 12 Rx lines"},
    };
    for (const Case& c : cases) {
        const Result r =
            run(TOUCHD_BIN, {"--panel", c.panel, "--scene", "tap", "--once", "--frames", "330"});
        ASSERT_EQ(0, r.status) << c.panel << ": " << r.err;
        EXPECT_TRUE(Has(r.out, c.lines)) << c.panel << ": " << r.out.substr(0, 200);
        EXPECT_EQ(3u, Count(r.out, " down")) << c.panel;
        EXPECT_EQ(3u, Count(r.out, " up")) << c.panel;
    }
}

// Touch states as the host sees them, on the library variant whose panel
// pump scripts one finger lifted every two seconds: down once, then moves,
// then up.
TEST(Touchd, EventsCarryEachTouchsState) {
    const Result r = run(TOUCHD_BIN, {"--lib", TOUCH_SIM_LIB, "--frames", "200"});
    ASSERT_EQ(0, r.status) << r.err;
    const size_t down = r.out.find(") down");
    const size_t move = r.out.find(") move");
    const size_t up = r.out.find(" up\n");
    ASSERT_NE(std::string::npos, down) << r.out;
    ASSERT_NE(std::string::npos, move) << r.out;
    ASSERT_NE(std::string::npos, up) << r.out;
    EXPECT_LT(down, move);
    EXPECT_LT(move, up);
    // One down until the lift (a later cycle may put the finger down again).
    EXPECT_EQ(1u, Count(r.out.substr(0, up), ") down"));
}

TEST(Touchd, FramesEndTheRunAndEventsCarryTheirTimes) {
    const Result r = run(TOUCHD_BIN, {"--frames", "25"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(Has(r.err, "touchd: state active\n")) << r.err;
    EXPECT_TRUE(Has(r.err, "touchd: state stopped\n")) << r.err;
    EXPECT_TRUE(Has(r.err, "touchd: 25 frames, 26 events\n")) << r.err;
    // The header first: versions, the panel's lines and the rate.
    const std::string first = r.out.substr(0, r.out.find('\n'));
    char fwk[32] = "", algo[32] = "", kyt[16] = "", aue[16] = "", fw[16] = "";
    unsigned tx = 0, rx = 0, hz = 0;
    EXPECT_EQ(8, sscanf(first.c_str(),
                        "touchd: framework %31[0-9.], algorithms %31[0-9.], interface KYT "
                        "%15[0-9.] AUE %15[0-9.], AFE ZRK20H firmware %15[0-9A-F]; panel %u Tx x "
                        "%u Rx lines; %u Hz",
                        fwk, algo, kyt, aue, fw, &tx, &rx, &hz))
        << first;
    EXPECT_EQ(24u, tx);
    EXPECT_EQ(14u, rx);
    EXPECT_EQ(120u, hz);
    // Each frame's packet time and the host's receipt time, in order.
    size_t frames = 0;
    long lastTime = -1;
    for (size_t at = r.out.find("\nframe "); at != std::string::npos;
         at = r.out.find("\nframe ", at + 1)) {
        const std::string line = r.out.substr(at + 1, r.out.find('\n', at + 1) - at - 1);
        unsigned id = 0, us = 0, sec = 0, micro = 0;
        char tail[32] = "";
        if (line.rfind("frame stop", 0) == 0) continue;
        ASSERT_EQ(5, sscanf(line.c_str(), "frame %u time=%uus rx=%u.%6us %31s", &id, &us, &sec,
                            &micro, tail))
            << line;
        // The algorithms report one output frame a frame (a drop or touches).
        EXPECT_STREQ("outputs=1", tail) << line;
        EXPECT_GT(static_cast<long>(us), lastTime) << line;
        lastTime = us;
        ++frames;
    }
    EXPECT_EQ(25u, frames) << r.out;
    EXPECT_TRUE(Has(r.out, "frame stop rx=")) << r.out;
}

TEST(Touchd, JsonLinesCarryTheHeaderAndTheTimes) {
    const Result r = run(TOUCHD_BIN, {"--frames", "3", "--json", "--log"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(0u, r.out.find("{\"header\":{\"framework\":")) << r.out;
    EXPECT_TRUE(Has(r.out, "\"tx_lines\":24,\"rx_lines\":14,\"report_rate_hz\":120}}\n")) << r.out;
    EXPECT_EQ(3u, Count(r.out, "\"time_us\":")) << r.out;
    EXPECT_EQ(4u, Count(r.out, "\"rx_s\":")) << r.out;
    EXPECT_EQ(3u, Count(r.out, "\"packet\":\"tag=0xa000 seq=")) << r.out;
}

// Every JSON field keeps one type: flags are booleans, counts numbers, and
// the stop event is an event of its own, without the sentinel frame id.
TEST(Touchd, JsonFieldsKeepOneTypeAndTheStopCarriesNoFrameId) {
    const Result r = run(TOUCHD_BIN, {"--frames", "3", "--json", "--scene", "tap"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(3u, Count(r.out, "{\"event\":\"frame\",\"frameID\":")) << r.out;
    const size_t stop = r.out.find("{\"event\":\"stop\",\"rx_s\":");
    ASSERT_NE(std::string::npos, stop) << r.out;
    EXPECT_EQ('\n', r.out[r.out.find('}', stop) + 1]) << "nothing else on the stop line";
    EXPECT_FALSE(Has(r.out, "4294967295")) << r.out;
    // The first frame is dropped while the controller settles.
    EXPECT_TRUE(Has(r.out, "{\"drop\":true,\"hasTouch\":false,")) << r.out;
    EXPECT_TRUE(Has(r.out, "{\"drop\":false,\"hasTouch\":false,")) << r.out;
    for (const char* number : {"\"drop\":0", "\"drop\":1", "\"hasTouch\":0", "\"hasTouch\":1",
                               "\"stylus\":0", "\"stylus\":1", "\"tx_lines\":\""})
        EXPECT_FALSE(Has(r.out, number)) << number;
}

// A touch keeps its id through frames the library drops (the governor's
// noise-sensing frames): no lift and new touch-down around them, and a
// text touch shows its size and area as the JSON does.
TEST(Touchd, DroppedFramesEndNoTouch) {
    Scratch s;
    const std::string truth = s.path("truth.csv");
    const Result r = run(
        TOUCHD_BIN, {"--scene", "charger-noise", "--once", "--seconds", "60", "--truth", truth});
    ASSERT_EQ(0, r.status) << r.err;
    const std::string t = readFile(truth);
    size_t drops = 0;
    for (size_t at = r.out.find(" | drop"); at != std::string::npos;
         at = r.out.find(" | drop", at + 1)) {
        const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
        EXPECT_EQ(" | drop", line) << "a dropped frame reports nothing";
        ++drops;
    }
    EXPECT_LT(1u, drops) << r.out;
    // Each of the scene's fingers down once and up once.
    EXPECT_LE(1u, Count(t, ",down,")) << t;
    EXPECT_EQ(Count(t, ",down,"), Count(r.out, ") down")) << r.out;
    EXPECT_EQ(Count(t, ",up,"), Count(r.out, " up")) << r.out;
    const size_t touch = r.out.find(") move size=");
    ASSERT_NE(std::string::npos, touch) << r.out;
    unsigned major = 0, minor = 0, area = 0;
    EXPECT_EQ(3, sscanf(r.out.c_str() + touch, ") move size=%ux%u area=%u", &major, &minor, &area))
        << r.out.substr(touch, 60);
    EXPECT_LT(0u, major);
    EXPECT_LT(0u, area);
}

// The shutdown after a stop runs every step in the host's order: the
// gesture engine before the framework, each de-initialised before closed.
TEST(Touchd, ShutdownRunsEveryStepInTheHostsOrder) {
    const Result r = run(TOUCHD_BIN, {"--frames", "3", "--quiet"}, {"TOUCH_LOG_LEVEL=2"});
    ASSERT_EQ(0, r.status) << r.err;
    size_t at = r.err.find("touchd: state stopped\n");
    ASSERT_NE(std::string::npos, at) << r.err;
    for (const char* step : {"Zipcall_Touch_AUE_DeInit E", "Zipcall_Touch_AUE_CloseSys E",
                             "Zipcall_Touch_KYT_DeInit E", "Zipcall_Touch_KYT_Close E",
                             "touchd: 3 frames, 4 events\n"}) {
        const size_t next = r.err.find(step, at);
        EXPECT_NE(std::string::npos, next) << step << " after byte " << at;
        if (next != std::string::npos) at = next;
    }
}

// --once ends the run once the scene has played, and says so: neither a
// frame count nor the time limit did.
TEST(Touchd, OnceEndsTheRunWhenTheSceneIsOver) {
    const Result r = run(TOUCHD_BIN, {"--scene", "tap", "--once", "--seconds", "60", "--quiet"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(Has(r.err, " events (the scene played once)\n")) << r.err;
    // Without --once the time limit ends it.
    const Result loop = run(TOUCHD_BIN, {"--scene", "tap", "--seconds", "0.3", "--quiet"});
    ASSERT_EQ(0, loop.status) << loop.err;
    EXPECT_FALSE(Has(loop.err, "(the scene played once)")) << loop.err;
    // A limit of 0 seconds is a limit: the run ends at once, not never (the
    // bound only keeps a run that would not end from hanging the test).
    const Result none =
        run("/usr/bin/timeout", {"60", TOUCHD_BIN, "--scene", "tap", "--seconds", "0", "--quiet"});
    EXPECT_EQ(0, none.status) << none.err;
    EXPECT_TRUE(Has(none.err, "touchd: state stopped\n")) << none.err;
}

// The gesture engine's blob use case on the simulated panel: a palm laid on
// it is a blob that comes down and lifts (as one or two pieces, and how often
// it breaks up on the way, depends on which frames the engine's thread
// takes), printed as touch events are, and in the JSON lines as objects of
// their own. Without --blob none are shown.
TEST(Touchd, BlobEventsOfAPalmLaidOnThePanel) {
    const Result r = run(TOUCHD_BIN, {"--blob", "--scene", "palm", "--once", "--seconds", "60"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(Has(r.out, " blob motion id=1 action=down fingers=")) << r.out;
    EXPECT_TRUE(Has(r.out, " action=up fingers=")) << r.out;
    const Result json =
        run(TOUCHD_BIN, {"--blob", "--json", "--scene", "palm", "--once", "--seconds", "60"});
    ASSERT_EQ(0, json.status) << json.err;
    EXPECT_TRUE(Has(json.out, "{\"blob\":{\"rx\":")) << json.out;
    EXPECT_TRUE(Has(json.out, "\"kind\":\"motion\",\"id\":1,\"action\":\"down\",\"fingers\":"))
        << json.out;
    const Result plain = run(TOUCHD_BIN, {"--scene", "palm", "--once", "--seconds", "60"});
    ASSERT_EQ(0, plain.status) << plain.err;
    EXPECT_FALSE(Has(plain.out, " blob ")) << plain.out;
}

// The blob scenes through touchd: a flat finger (or two side by side) comes
// down, is pressed, and lifts; held, it is a long press; swiped across its
// length after the press, its up is a swipe the way it went (screen y grows
// downwards). A finger at rest does not move.
struct BlobLine {
    std::string action, gesture = "none";
    int fingers = -1;
    double dx = 0, dy = 0;
};

std::vector<BlobLine> blobLines(const std::string& out) {
    std::vector<BlobLine> v;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) {
        if (!Has(l, " blob ")) continue;
        auto field = [&l](const std::string& key) {
            const size_t at = l.find(" " + key + "=");
            if (at == std::string::npos) return std::string();
            const size_t from = at + key.size() + 2;
            return l.substr(from, l.find(' ', from) - from);
        };
        BlobLine b;
        b.action = field("action");
        b.fingers = std::atoi(field("fingers").c_str());
        if (!field("gesture").empty()) b.gesture = field("gesture");
        if (std::sscanf(field("dist").c_str(), "(%lf,%lf)", &b.dx, &b.dy) != 2) b.dx = b.dy = 0;
        v.push_back(b);
    }
    return v;
}

struct BlobSceneCase {
    const char* scene;
    int fingers;
    bool moves, longPress;
    double swipeX, swipeY;  // sign of the swipe along each axis (0: none that way)
};

TEST(Touchd, BlobScenesGiveDownMoveUpAndTheirGesture) {
    const BlobSceneCase cases[] = {
        {.scene = "blob-flat",
         .fingers = 1,
         .moves = false,
         .longPress = false,
         .swipeX = 0,
         .swipeY = 0},
        {.scene = "blob-two",
         .fingers = 2,
         .moves = false,
         .longPress = false,
         .swipeX = 0,
         .swipeY = 0},
        {.scene = "blob-hold",
         .fingers = 1,
         .moves = false,
         .longPress = true,
         .swipeX = 0,
         .swipeY = 0},
        {.scene = "blob-swipe-left",
         .fingers = 1,
         .moves = true,
         .longPress = false,
         .swipeX = -1,
         .swipeY = 0},
        {.scene = "blob-swipe-right",
         .fingers = 1,
         .moves = true,
         .longPress = false,
         .swipeX = 1,
         .swipeY = 0},
        {.scene = "blob-swipe-up",
         .fingers = 1,
         .moves = true,
         .longPress = false,
         .swipeX = 0,
         .swipeY = -1},
        {.scene = "blob-swipe-down",
         .fingers = 1,
         .moves = true,
         .longPress = false,
         .swipeX = 0,
         .swipeY = 1},
    };
    for (const BlobSceneCase& k : cases) {
        SCOPED_TRACE(k.scene);
        const Result r =
            run(TOUCHD_BIN, {"--blob", "--scene", k.scene, "--once", "--seconds", "60"});
        ASSERT_EQ(0, r.status) << r.err;
        const std::vector<BlobLine> ev = blobLines(r.out);
        ASSERT_GE(ev.size(), 2u) << r.out;
        EXPECT_EQ("down", ev.front().action) << r.out;
        int fingers = 0;
        for (const BlobLine& b : ev) fingers = std::max(fingers, b.fingers);
        EXPECT_EQ(k.fingers, fingers) << r.out;
        EXPECT_EQ("up", ev.back().action) << r.out;
        int downs = 0, moves = 0, presses = 0, longPresses = 0;
        for (const BlobLine& b : ev) {
            downs += b.action == "down";
            moves += b.action == "move";
            presses += b.gesture == "press";
            longPresses += b.gesture == "long-press";
        }
        EXPECT_EQ(1, downs) << r.out;
        // Two fingers lifted together can leave one in a frame when the
        // host falls behind the frame rate; the box follows it as a move.
        if (k.moves || k.fingers == 1) {
            EXPECT_EQ(k.moves, moves > 0) << r.out;
        }
        EXPECT_EQ(1, presses) << r.out;
        EXPECT_EQ(k.longPress ? 1 : 0, longPresses) << r.out;
        const BlobLine& up = ev.back();
        const bool swipe = k.swipeX != 0 || k.swipeY != 0;
        EXPECT_EQ(swipe ? "swipe" : "none", up.gesture) << r.out;
        if (!swipe) continue;
        // Along the swipe far more than across it, and the right way.
        const double along = k.swipeX != 0 ? up.dx * k.swipeX : up.dy * k.swipeY;
        const double across = k.swipeX != 0 ? up.dy : up.dx;
        EXPECT_GT(along, 4 * fabs(across)) << r.out;
    }
}

// Touch-to-wake armed during the run: the library's own state change, then
// the wake of the double tap the scene plays after it. The states come from
// the library: a mask it arms leaves the controller in touch-to-wake, mask
// 0 leaves it stopped, and the library variant on doubles has no
// touch-to-wake to go to.
// Gesture events through the real engine on every simulated controller: a
// symbol drawn in active scanning, and in touch-to-wake the controller's
// double tap and (on the controllers with a stroke feed) a drawn symbol, in
// text and as JSON.
TEST(Touchd, GestureEventsNameTheTapOrSymbolWithItsPoints) {
    struct Case {
        const char* panel;
        const char* scene;
        bool ttw;
        const char* text;  // the event line from " gesture" to the points
        const char* json;  // the JSON object up to its strokes
    } cases[] = {
        {"zrk20h", "symbol-c", false,
         " gesture symbol C id=270 strokes=1 points=", "{\"gesture\":{\"rx\":"},
        {"zrk21s", "symbol-e", false, " gesture symbol E id=271 strokes=1 points=", nullptr},
        {"zrk20s", "symbol-circle-cw", false,
         " gesture symbol circle id=258 strokes=1 points=", nullptr},
        {"zrk20h", "double-tap", true, " gesture tap double-tap id=257 strokes=0 points=0\n",
         ",\"kind\":\"tap\",\"symbol\":\"double-tap\",\"id\":257,\"strokes\":[]}}\n"},
        {"zrk21s", "double-tap", true, " gesture tap double-tap id=257 strokes=0 points=0\n",
         nullptr},
        {"zrk20s", "double-tap", true, " gesture tap double-tap id=257 strokes=0 points=0\n",
         nullptr},
        {"zrk21s", "symbol-z", true, " gesture symbol Z id=274 strokes=1 points=",
         ",\"kind\":\"symbol\",\"symbol\":\"Z\",\"id\":274,\"strokes\":[[["},
        {"zrk20s", "symbol-m", true, " gesture symbol M id=268 strokes=1 points=", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.panel) + " " + c.scene);
        std::vector<std::string> args = {"--panel", c.panel, "--scene", c.scene, "--once"};
        if (c.ttw) args.insert(args.end(), {"--ttw", "0x60", "--ttw-after", "0.5"});
        const Result r = run(TOUCHD_BIN, args);
        ASSERT_EQ(0, r.status) << r.err;
        ASSERT_EQ(1u, Count(r.out, " gesture ")) << r.out.substr(0, 300);
        const size_t at = r.out.find(c.text);
        ASSERT_NE(std::string::npos, at);
        const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
        if (c.text[std::strlen(c.text) - 1] != '\n') {
            // As many points as the count says, each "(x,y)".
            const long points = std::atol(line.c_str() + std::strlen(c.text));
            EXPECT_GT(points, 20);
            EXPECT_EQ(static_cast<size_t>(points), Count(line, "(")) << line;
        }
        if (c.json == nullptr) continue;
        args.push_back("--json");
        const Result j = run(TOUCHD_BIN, args);
        ASSERT_EQ(0, j.status) << j.err;
        ASSERT_EQ(1u, Count(j.out, "{\"gesture\":{\"rx\":")) << j.out.substr(0, 300);
        EXPECT_TRUE(Has(j.out, c.json)) << j.out.substr(j.out.find("{\"gesture\""), 200);
    }
}

// --train: three drawings of a shape that is no built-in symbol become the
// user symbol, and the next drawing is reported by its name.
TEST(Touchd, TrainedSymbolIsNamedWhenDrawnAgain) {
    const Result r =
        run(TOUCHD_BIN, {"--scene", "symbol-triangle", "--train", "tri", "--frames", "1100"});
    ASSERT_EQ(0, r.status) << r.err;
    const size_t third = r.err.find("touchd: train tri: sample 3 of 3\n");
    const size_t trained = r.err.find("touchd: trained tri as symbol 513\n");
    ASSERT_NE(std::string::npos, third) << r.err;
    ASSERT_NE(std::string::npos, trained) << r.err;
    EXPECT_LT(third, trained);
    EXPECT_EQ(1u, Count(r.err, "touchd: train tri: sample 1 of 3\n"));
    EXPECT_LE(1u, Count(r.out, " gesture symbol tri id=513 strokes=1 points="))
        << r.out.substr(0, 300);
}

TEST(Touchd, TouchToWakeDuringTheRunShowsTheLibrarysStateAndTheWake) {
    for (const char* panel : {"zrk20h", "zrk21s", "zrk20s"}) {
        SCOPED_TRACE(panel);
        const Result r = run(TOUCHD_BIN, {"--panel", panel, "--scene", "double-tap", "--once",
                                          "--ttw", "0x20", "--ttw-after", "0.5", "--quiet"});
        ASSERT_EQ(0, r.status) << r.err;
        const size_t active = r.err.find("touchd: state active\n");
        const size_t ttw = r.err.find("touchd: state touch-to-wake\n");
        const size_t wake = r.err.find("touchd: wake double-tap\n");
        ASSERT_NE(std::string::npos, active) << r.err;
        ASSERT_NE(std::string::npos, ttw) << r.err;
        ASSERT_NE(std::string::npos, wake) << r.err;
        EXPECT_LT(active, ttw);
        EXPECT_LT(ttw, wake);
        EXPECT_EQ(1u, Count(r.err, "touchd: wake ")) << "the scene's one double tap: " << r.err;
        EXPECT_FALSE(Has(r.err, "touchd: state stopped")) << r.err;
    }

    struct Case {
        std::vector<std::string> args;
        const char* state;
    } cases[] = {
        {{"--ttw", "0", "--ttw-after", "0.2", "--seconds", "0.5"}, "touchd: state stopped\n"},
        {{"--lib", TOUCH_SIM_LIB, "--ttw", "0x20", "--frames", "3"}, "touchd: state stopped\n"},
        {{"--ttw", "0x08", "--frames", "3"}, "touchd: state touch-to-wake\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--quiet");
        const Result o = run(TOUCHD_BIN, args);
        EXPECT_EQ(0, o.status) << c.args[0] << ": " << o.err;
        EXPECT_TRUE(Has(o.err, c.state)) << c.args[0] << ": " << o.err;
        EXPECT_EQ(1u, Count(o.err, "touchd: state ") - Count(o.err, "touchd: state active") -
                          Count(o.err, "touchd: state idle"))
            << o.err;
    }
}

TEST(Touchd, IdleAndTouchToWakeAreReported) {
    struct Case {
        const char* panel;
        afecfg::DemoPanel config;
    } cases[] = {
        {"zrk20h", afecfg::DemoPanel{}},
        {"zrk20s", afecfg::Zrk20sDemoPanel()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        Scratch s;
        const std::string cfg = s.path("quick-idle.cfg");
        // The built-in packet with a short active-idle time, so a run reaches idle.
        writeFile(cfg, touchd::ConfigPacket(c.config, 100, "host-tools-test"));
        // 100 ms of touch-free frames at 120 Hz: the framework goes idle.
        const Result idle =
            run(TOUCHD_BIN, {"--panel", c.panel, "--config", cfg, "--seconds", "1.5", "--quiet"});
        ASSERT_EQ(0, idle.status) << idle.err;
        const size_t active = idle.err.find("touchd: state active\n");
        const size_t toIdle = idle.err.find("touchd: state idle\n");
        ASSERT_NE(std::string::npos, active) << idle.err;
        ASSERT_NE(std::string::npos, toIdle) << idle.err;
        EXPECT_LT(active, toIdle);
        // A stop with touch-to-wake armed.
        const Result ttw =
            run(TOUCHD_BIN, {"--panel", c.panel, "--frames", "5", "--ttw", "0x60", "--quiet"});
        ASSERT_EQ(0, ttw.status) << ttw.err;
        EXPECT_TRUE(Has(ttw.err, "touchd: state touch-to-wake\n")) << ttw.err;
        EXPECT_FALSE(Has(ttw.err, "touchd: state stopped\n")) << ttw.err;
    }
}

// A healthy run through idle, at the default level, prints only the library
// lines the README lists, each as "FILE:LINE [LEVEL] TEXT"; and the README
// lists each of them as the library writes it.
TEST(Touchd, AHealthyRunLogsOnlyTheLinesTheReadmeLists) {
    const std::string readme = readFile(TOUCH_README);
    const std::string errorN = "[HAL] : afe_hal_populate_err_struct error N, str ...";
    const std::vector<std::string> listed = {
        "[HAL] : afe_hal_populate_err_struct error count 13",
        errorN,
        "[HAL] : zrk_init: Touch id invalid! Waiting for AFE to power up",
        "[HAL] : invalid report rate! forcing default!",
        "[HAL_UIMG] : EXIT Detected",
    };
    // Only when the host falls behind the controller's frame rate, as a
    // loaded machine does: not every run has it.
    const std::string replaced =
        "[HAL] : zrk_irq_handler: frame N replaced before it was handed over";
    for (const std::string& l : listed) EXPECT_TRUE(Has(readme, "`" + l + "`")) << l;
    EXPECT_TRUE(Has(readme, "`" + replaced + "`"));
    EXPECT_TRUE(Has(readme, "`FILE:LINE [LEVEL]`"));

    Scratch s;
    const std::string cfg = s.path("quick-idle.cfg");
    writeFile(cfg, touchd::ConfigPacket(afecfg::DemoPanel{}, 100, "host-tools-test"));
    const Result r =
        run(TOUCHD_BIN, {"--config", cfg, "--scene", "none", "--seconds", "1", "--quiet"},
            {"TOUCH_LOG_LEVEL=3"});
    ASSERT_EQ(0, r.status) << r.err;
    ASSERT_TRUE(Has(r.err, "touchd: state idle\n")) << r.err;
    std::set<std::string> seen;
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("touchd: ", 0) == 0) continue;
        char file[64] = "";
        unsigned at = 0, level = 0;
        int used = 0;
        ASSERT_EQ(3, sscanf(line.c_str(), "%63[a-z0-9_].cpp:%u [%u] %n", file, &at, &level, &used))
            << line;
        std::string text = line.substr(static_cast<size_t>(used));
        while (!text.empty() && text.back() == ' ') text.pop_back();
        const std::string kind = "[HAL] : afe_hal_populate_err_struct error ";
        if (text.rfind(kind, 0) == 0 && isdigit(static_cast<unsigned char>(text[kind.size()])) &&
            Has(text, ", str ")) {
            text = errorN;
        }
        unsigned frame = 0;
        if (sscanf(text.c_str(), "[HAL] : zrk_irq_handler: frame %u replaced", &frame) == 1 &&
            text == "[HAL] : zrk_irq_handler: frame " + std::to_string(frame) +
                        " replaced before it was handed over") {
            continue;
        }
        EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), text)) << line;
        seen.insert(text);
    }
    EXPECT_EQ(listed.size(), seen.size()) << r.err;
}

TEST(Touchd, CommandsRunAfterTheStartAndTheirResultSetsTheExit) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* out;     // on stdout
        const char* result;  // on stderr
    } cases[] = {
        // Chip access needs the started controller.
        {{"cmd", "getAfeIrqState", "--level", "255"}, 0, "IRQ pin state:", "touchd: result 0\n"},
        {{"cmd", "afeRead", "0x6000", "2", "--level", "255"}, 0, "0x6001 = 0x", "result 0\n"},
        // Negative arguments, before and after "--".
        {{"--level", "255", "cmd", "genericCommandTest", "-5", "0xFFFFFFFF", "--", "-7"},
         0,
         "genericCommandTest: arg[0] = -5\ngenericCommandTest: arg[1] = -1\n"
         "genericCommandTest: arg[2] = -7\n",
         "touchd: result 0\n"},
        // The default output length fits the largest command.
        {{"cmd", "dumpDebugTrace", "--level", "255"}, 0, "", "touchd: result 0\n"},
        // A command that answers a non-zero result says so.
        {{"cmd", "setAfePowerMode", "7", "--level", "255"},
         3,
         "Invalid arguments",
         "touchd: command setAfePowerMode failed: result -1\n"},
        // A command the shell does not know, or not at this level: the call
        // fails, and says so.
        {{"cmd", "noSuchCommand"},
         1,
         "",
         "touchd: command noSuchCommand failed: KYT_SendCommand answered 1 with no result"},
        {{"cmd", "afeRead", "0x6000", "2"}, 1, "", "not open to level 0"},
        // The interface versions the library answered the host.
        {{"cmd", "version"}, 0, "DSP Interface Version:\n\tKYT: 1.1\n\tAUE: 1.0\n", "result 0\n"},
    };
    for (const Case& c : cases) {
        const Result r = run(TOUCHD_BIN, c.args);
        EXPECT_EQ(c.status, r.status) << c.args[1] << "\n" << r.err;
        EXPECT_TRUE(Has(r.out, c.out)) << c.args[1] << "\n" << r.out;
        EXPECT_TRUE(Has(r.err, c.result)) << c.args[1] << "\n" << r.err;
        EXPECT_FALSE(Has(r.out, "result ")) << "the result line goes to stderr";
    }
}

// The production test on the simulated ZRK20S, healthy and with a panel
// defect switched on: the report on stdout, its status as the result.
TEST(Touchd, ProductionTestPrintsItsReportForAHealthyAndADefectivePanel) {
    struct Case {
        std::vector<std::string> args;
        const char* out;
        const char* result;
    } cases[] = {
        {{"--panel", "zrk20s", "cmd", "productionTest", "3"},
         ",PASSED,N/A,0aaa0aaa,0,",
         "touchd: result 0\n"},
        {{"--panel", "zrk20s", "--defect", "open-tx:3", "cmd", "productionTest", "3"},
         ",FAILED,Fail: DRIVE,0aaa0aaa,12,",
         "touchd: command productionTest failed: result 2\n"},
        // Two buttons, the second off: only its 0D counter counts.
        {{"--panel", "zrk20s", "--buttons", "2", "--defect", "button:1", "cmd", "productionTest",
          "3"},
         ",FAILED,Fail: DRIVE,0aaa0aaa,0,0,0,1,0,0,",
         "touchd: command productionTest failed: result 2\n"},
    };
    for (const Case& c : cases) {
        const Result r = run(TOUCHD_BIN, c.args);
        EXPECT_TRUE(Has(r.out, c.out)) << r.out.substr(0, 1200);
        EXPECT_TRUE(Has(r.out, "Drive uniformity matrix [18 12]\n")) << r.out.substr(0, 1200);
        EXPECT_TRUE(Has(r.out, "\nDummy:\n"));
        EXPECT_TRUE(Has(r.err, c.result)) << r.err;
    }
    const Result bad = run(TOUCHD_BIN, {"--defect", "open-tx"});
    EXPECT_NE(0, bad.status);
    EXPECT_TRUE(Has(bad.err, "touchd: --defect: defect 'open-tx': wrong count of numbers"))
        << bad.err;
}

TEST(Touchd, SavedLogPacketsReadBackWithLogdump) {
    Scratch s;
    const std::string log = s.path("run.log");
    const Result r = run(TOUCHD_BIN, {"--frames", "12", "--quiet", "--save-log", log});
    ASSERT_EQ(0, r.status) << r.err;
    const Result d = run(LOGDUMP_BIN, {log});
    EXPECT_EQ(0, d.status) << d.err;
    EXPECT_EQ("", d.err);
    // The metadata packet first, then one frame packet per frame, in order.
    EXPECT_EQ(0u, d.out.find("packet 0xA000 (metadata) seq 0")) << d.out.substr(0, 200);
    EXPECT_EQ(12u, Count(d.out, "(frame) seq ")) << d.out;
    EXPECT_EQ(12u, Count(d.out, "frame info: frame ")) << d.out;
    EXPECT_FALSE(Has(d.out, "malformed"));
    size_t pos = 0;
    for (int seq = 0; seq < 12; ++seq) {
        pos = d.out.find("(frame) seq " + std::to_string(seq) + " ", pos);
        ASSERT_NE(std::string::npos, pos) << seq;
    }
    // No heading without lines under it; a summary of the file at the end.
    for (const char* empty : {":\npacket", ":\n  sub-packet", "points:\n"})
        EXPECT_FALSE(Has(d.out, empty)) << empty;
    EXPECT_EQ(12u, Count(d.out, "background scan operating points: none\n"));
    const std::string last = d.out.substr(d.out.rfind('\n', d.out.size() - 2) + 1);
    unsigned first = 0, final = 0;
    EXPECT_EQ(2, sscanf(last.c_str(),
                        "summary: 13 packets (12 frame, 0 idle/touch-to-wake, 1 metadata); "
                        "frames %u to %u, time ",
                        &first, &final))
        << last;
    EXPECT_EQ(first + 11, final) << last;
    EXPECT_TRUE(Has(last, " us; 1 dropped; 0 touch reports\n")) << last;
    // The grid of each frame: numbered rows of 14 under the column numbers.
    const Result g = run(LOGDUMP_BIN, {"--grid", log});
    EXPECT_EQ(0, g.status);
    size_t rows = 0, heads = 0;
    for (size_t at = g.out.find('\n'); at != std::string::npos; at = g.out.find('\n', at + 1)) {
        std::istringstream line(g.out.substr(at + 1, g.out.find('\n', at + 1) - at - 1));
        std::string label;
        int v = 0, n = 0, row = -1;
        line >> label;
        if (label == "row") line >> row;
        while (line >> v) ++n;
        if (label == "col" && n == 14) ++heads;
        if (label == "row" && n == 14 && line.eof()) {
            EXPECT_EQ(static_cast<int>(rows % 26 < 25 ? rows % 26 : 0), row);
            ++rows;
        }
    }
    // 24 rows of the mutual region with its background line and one of the
    // self-cap Rx region a frame, each under its column numbers.
    EXPECT_EQ(12u * 26u, rows);
    EXPECT_EQ(12u * 2u, heads);
    EXPECT_TRUE(Has(g.out, "    col      0      1      2")) << g.out.substr(0, 2000);
    // A cut file: the packets before the cut, then the cut one, and exit 1.
    std::string bytes = readFile(log);
    bytes.resize(bytes.size() - 100);
    const std::string cut = s.path("cut.log");
    writeFile(cut, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    const Result c = run(LOGDUMP_BIN, {cut});
    EXPECT_EQ(1, c.status);
    EXPECT_TRUE(Has(c.out, "truncated: packet 0xA000 claims")) << c.out;
    EXPECT_TRUE(Has(c.err, "logdump: " + cut + ": malformed packet at byte")) << c.err;
}

// The ZRK21S's Kord logs its idle frames, and with them its baselines when
// the mask asks: logdump then shows each such frame minus its baseline. No
// idle exit happens in these runs (the panel stays untouched), so a baseline
// in the file can only come from the Kord's logging.
TEST(Touchd, IdleBaselinesAreLoggedWhenTheMaskAsks) {
    struct Case {
        const char* mask;
        bool baselines;
    } cases[] = {
        {"0x30", true},   // idle frames and their baselines
        {"0x10", false},  // idle frames alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        Scratch s;
        const std::string log = s.path("idle.log");
        // 3 s of an untouched panel take the library to idle.
        const Result r =
            run(TOUCHD_BIN, {"--panel", "zrk21s", "--scene", "none", "--seconds", "4.5", "--quiet",
                             "--idle-log-mask", c.mask, "--save-log", log});
        ASSERT_EQ(0, r.status) << r.err;
        ASSERT_TRUE(Has(r.err, "touchd: state idle\n")) << r.err;
        const Result d = run(LOGDUMP_BIN, {"--grid", log});
        EXPECT_EQ(0, d.status) << d.err;
        EXPECT_FALSE(Has(d.out, "malformed"));
        EXPECT_TRUE(Has(d.out, "idle frame (type 64)")) << d.out.substr(d.out.size() - 3000);
        EXPECT_EQ(c.baselines, Has(d.out, "baseline after type 64"));
        EXPECT_EQ(c.baselines, Has(d.out, "idle frame (type 64), region"));
        EXPECT_EQ(c.baselines, Has(d.out, " minus baseline:"));
    }
}

TEST(Logdump, OptionsAndUnreadableInput) {
    Scratch s;
    const std::string junk = s.path("junk");
    writeFile(junk, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    const std::string empty = s.path("empty");
    writeFile(empty, {});
    expectRuns(LOGDUMP_BIN,
               {
                   {{"--help"}, 0, ""},
                   {{}, 2, "logdump: no file given (see --help)"},
                   {{"--grid"}, 2, "logdump: no file given"},
                   {{"--wide", junk}, 2, "logdump: unknown option '--wide' (see --help)"},
                   {{s.path("missing")},
                    1,
                    "logdump: cannot read " + s.path("missing") + ": No such file"},
                   {{s.dir()}, 1, "logdump: cannot read " + s.dir() + ": is a directory"},
                   {{empty}, 1, "logdump: " + empty + ": no packets"},
                   {{junk}, 1, "logdump: " + junk + ": malformed packet at byte 0"},
               });
    EXPECT_TRUE(Has(run(LOGDUMP_BIN, {"--help"}).out, "--grid"));
}

TEST(Cfgdump, NamesBoundsAndMalformedInput) {
    Scratch s;
    using cfgpkt::Entry;
    const std::string builtIn = s.path("built-in.cfg");
    writeFile(builtIn, touchd::DefaultConfigPacket());
    const Result r = run(CFGDUMP_BIN, {builtIn});
    ASSERT_EQ(0, r.status) << r.err;
    for (const char* name : {": 3000  sGeneralConfig.nActiveIdleTime", ": 24  info.tx_count",
                             ": 14  info.rx_count", "sVersionInfo.majorVersion"})
        EXPECT_TRUE(Has(r.out, name)) << name;
    // An array of values is one line; one of maps lists its elements.
    EXPECT_TRUE(Has(r.out, ": [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 255, 255, ")) << r.out;
    EXPECT_TRUE(Has(r.out, ", 255]  info.rx_mapping\n")) << r.out;
    EXPECT_TRUE(Has(r.out, ": [8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8]  mc.gain\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "  op_modes:\n")) << r.out;
    EXPECT_FALSE(Has(r.out, "entry id 0x0 type UINT8 size 9")) << "no element on a line of its own";
    // Pin groups and bit-bang lines, whose ids the table computes from the
    // group or line index, by the field they fill.
    for (const char* line : {
             "  sIrqCfg:\n",
             ": 10  sIrqCfg.GpioNum\n",
             "  sIrqCfg.Active:\n",
             ": 3  sIrqCfg.Active.Pull\n",
             ": 2  sIrqCfg.Suspend.DriveStrength\n",
             ": 1  sResetCfg.Active.Direction\n",
             ": 20  sTouchSpiCfg.sSpiMosiCfg.GpioNum\n",
             "  sTouchSpiCfg.sSpiClkCfg.Suspend:\n",
             ": 1  sTouchSpiCfg.sSpiClkCfg.Active.Function\n",
             "  sSpiSuspendBitBang:\n",
             "  sSpiSuspendBitBang.SpiMosiBitBang:\n",
             ": 0  sSpiSuspendBitBang.SpiMisoBitBang.enable\n",
             ": 0  sSpiSuspendBitBang.SpiClkBitBang.value\n",
         })
        EXPECT_TRUE(Has(r.out, line)) << line << r.out;

    // What the tables say about odd entries.
    const std::string odd = s.path("odd.cfg");
    writeFile(
        odd, cfgpkt::Blob({cfgpkt::Packet({cfgpkt::SubPacket(
                              cfgpkt::kSubFramework, {Entry::I32(0x100, 5000), Entry::U32(0x101, 7),
                                                      Entry::U32(0x999, 1)})})})
                 .Build());
    const Result o = run(CFGDUMP_BIN, {odd});
    EXPECT_EQ(0, o.status);
    EXPECT_TRUE(Has(o.out, ": 5000  sGeneralConfig.nActiveIdleTime, outside -1..4000\n")) << o.out;
    EXPECT_TRUE(Has(o.out, ": 7  sGeneralConfig.nShmHeapId, the table expects INT32\n")) << o.out;
    EXPECT_TRUE(Has(o.out, ": 1  (no row in the framework table)\n")) << o.out;

    std::vector<uint8_t> good = touchd::DefaultConfigPacket();
    std::vector<uint8_t> cutBlob(good.begin(), good.end() - 3);
    std::vector<uint8_t> stray = good;
    stray.insert(stray.end(), {1, 2, 3});
    const std::string cut = s.path("cut.cfg"), trailing = s.path("stray.cfg");
    writeFile(cut, cutBlob);
    writeFile(trailing, stray);
    expectRuns(
        CFGDUMP_BIN,
        {
            {{"--help"}, 0, ""},
            {{}, 2, "cfgdump: no file given (see --help)"},
            {{"--bogus", builtIn}, 2, "cfgdump: unknown option '--bogus' (see --help)"},
            {{builtIn, odd}, 2, "cfgdump: one file at a time"},
            {{"--entries", "--sub", "x", builtIn}, 2, "cfgdump: --sub: 'x' is not a 32-bit id"},
            {{s.dir()}, 1, "cfgdump: cannot read " + s.dir() + ": is a directory"},
            {{s.path("missing")},
             1,
             "cfgdump: cannot read " + s.path("missing") + ": No such file"},
            {{cut}, 1, "cfgdump: " + cut + " is malformed"},
            {{trailing}, 1, "cfgdump: " + trailing + " is malformed"},
        });
    EXPECT_TRUE(Has(run(CFGDUMP_BIN, {"--help"}).out, "--entries"));
}

TEST(Cfgdump, EveryNameHasItsRowAndTheTablesAreNamed) {
    EXPECT_EQ(0u, cfgpkt::StaleNames());
    for (uint32_t sub :
         {cfgpkt::kSubFramework, cfgpkt::kSubAlgo, 0xD100u, 0xE100u, 0xF100u, cfgpkt::kSubPlatform})
        EXPECT_EQ(0u, cfgpkt::UnnamedRows(sub)) << std::hex << sub;
    cfgpkt::KnownEntry k;
    ASSERT_TRUE(cfgpkt::LookUp(cfgpkt::kSubFramework, 0x100, &k));
    EXPECT_STREQ("sGeneralConfig.nActiveIdleTime", k.name);
    EXPECT_EQ(-1, k.minValue);
    EXPECT_EQ(4000, k.maxValue);
    // A computed pin-group row: the last group's suspend drive strength.
    ASSERT_TRUE(cfgpkt::LookUp(cfgpkt::kSubPlatform, 0x36004, &k));
    EXPECT_STREQ("sTouchSpiCfg.sSpiClkCfg.Suspend.DriveStrength", k.name);
    EXPECT_EQ(2, k.minValue);
    EXPECT_EQ(16, k.maxValue);
    EXPECT_FALSE(cfgpkt::LookUp(cfgpkt::kSubFramework, 0x999, &k));
    EXPECT_FALSE(cfgpkt::LookUp(cfgpkt::kSubMeta, 0, &k));
}

// Every entry below `entries` (map children, and the children of array
// elements, whose own ids mean nothing) is a named row of the algorithm
// table with the row's type and a value inside its bounds.
void expectNamedRows(const std::vector<cfgpkt::Entry>& entries, bool elements) {
    for (const cfgpkt::Entry& e : entries) {
        if (elements) {
            expectNamedRows(e.children, false);
            continue;
        }
        cfgpkt::KnownEntry k;
        ASSERT_TRUE(cfgpkt::LookUp(cfgpkt::kSubAlgo, e.id, &k)) << std::hex << e.id;
        ASSERT_NE(nullptr, k.name) << std::hex << e.id;
        EXPECT_EQ(k.type, e.type) << k.name;
        EXPECT_EQ("  " + std::string(k.name), cfgpkt::Describe(cfgpkt::kSubAlgo, e.id, e.type,
                                                               e.payload.data(), e.payload.size()))
            << "a type or value the table refuses";
        expectNamedRows(e.children, e.type == cfgpkt::kArray);
    }
}

TEST(ReferenceConfig, EveryEntryIsANamedRowOfTheAlgorithmTable) {
    const cfgpkt::SubPacket sub = algocfg::ReferenceSubPacket();
    EXPECT_EQ(cfgpkt::kSubAlgo, sub.id);
    // The versions, then one map holding the rest.
    ASSERT_EQ(3u, sub.entries.size());
    EXPECT_EQ(cfgpkt::kMap, sub.entries[2].type);
    EXPECT_EQ(algocfg::kContainerId, sub.entries[2].id);
    expectNamedRows(sub.entries, false);
}

TEST(Touchd, DumpedConfigurationListsTheAlgorithmEntriesByName) {
    Scratch s;
    const std::string dumped = s.path("dumped.cfg");
    const Result d = run(TOUCHD_BIN, {"--dump-config", dumped});
    ASSERT_EQ(0, d.status) << d.err;
    const std::string bytes = readFile(dumped);
    EXPECT_EQ(touchd::DefaultConfigPacket(), cfgpkt::Bytes(bytes.begin(), bytes.end()));
    const Result r = run(CFGDUMP_BIN, {dumped});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(Has(r.out, "id 0xc100")) << r.out;
    for (const char* line :
         {": 24  lcd.numTxLine\n", ": 14  lcd.numRxLine\n", ": 6000  lcd.sensorPitchTxUm\n",
          ": 2  debounce.trackingDepth\n", ": 250  touchDetection.fingerDetectionThreshold\n",
          ": true  dejitter.enabled\n", ": false  neural.NeuralNet_Enable\n",
          ": 120  envGov.currAfeSetting.reportRate\n"})
        EXPECT_TRUE(Has(r.out, line)) << line;
    // Nothing the tables do not know, refuse or bound away.
    for (const char* refused : {"(no row in the algorithm table)", "(algorithm table)",
                                "the table expects", ", outside "})
        EXPECT_FALSE(Has(r.out, refused)) << refused << "\n" << r.out;
}

}  // namespace

TEST(TouchClient, AReusedEventIsDecodedAsAFreshOne) {
    // Two different wire images: the second decoded into the event that
    // holds the first must equal its fresh decode, field by field.
    std::vector<uint8_t> a(touchd::kEventOutSize), b(touchd::kEventOutSize);
    for (size_t i = 0; i < a.size(); ++i) {
        a[i] = static_cast<uint8_t>(i * 7 + 3);
        b[i] = static_cast<uint8_t>(i * 13 + 1);
    }
    touchd::Event ev = touchd::DecodeEvent(a.data());
    touchd::DecodeEventInto(b.data(), &ev);
    const touchd::Event fresh = touchd::DecodeEvent(b.data());
    EXPECT_EQ(ev.raw, b);
    EXPECT_EQ(ev.logInfoPresent, fresh.logInfoPresent);
    EXPECT_EQ(ev.frameID, fresh.frameID);
    EXPECT_EQ(ev.numFrame, fresh.numFrame);
    EXPECT_EQ(ev.sensorDataPresent, fresh.sensorDataPresent);
    EXPECT_EQ(ev.logAddr, fresh.logAddr);
    EXPECT_EQ(ev.logSize, fresh.logSize);
    for (int f = 0; f < 5; ++f) {
        const touchd::Frame& x = ev.frame[f];
        const touchd::Frame& y = fresh.frame[f];
        EXPECT_EQ(x.isDropFrame, y.isDropFrame) << f;
        EXPECT_EQ(x.hasTouch, y.hasTouch) << f;
        EXPECT_EQ(x.numTouch, y.numTouch) << f;
        EXPECT_EQ(x.buttonStatus, y.buttonStatus) << f;
        EXPECT_EQ(0, memcmp(x.pt, y.pt, sizeof x.pt)) << f;
    }
}
