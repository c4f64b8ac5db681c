// touchd: the host daemon stand-in. Loads the touch library through the RPC
// runtime, configures, initialises and starts it, prints touch events from
// its own event thread, and shuts everything down in order on Ctrl-C or
// after a number of frames or seconds.
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dak/dak_hooks.h"
#include "hostio/hostio.h"
#include "logpkt/logpkt.h"
#include "sim_board.h"
#include "sim_board_zrk20s.h"
#include "sim_board_zrk21s.h"
#include "touch_client.h"
#include "touchd_options.h"
#include "truth/truth.h"
#include "zipcall/zipcall_hooks.h"
#include "zipcall/zipcall_runtime.h"

#ifndef TOUCHD_DEFAULT_LIB
#define TOUCHD_DEFAULT_LIB "libtouch.so"
#endif

namespace {

using touchd::Options;
using Clock = std::chrono::steady_clock;

// The trusted daemon's own level for the inspection commands of the header.
constexpr uint8_t kDaemonLevel = 255;
// How long a command waits for the first frame after the start.
constexpr auto kFirstFrameWait = std::chrono::seconds(3);
// How long the shutdown waits for the event thread to take the stop's event.
constexpr auto kStopEventWait = std::chrono::seconds(2);

std::string hex(uint64_t v) {
    char b[32];
    std::snprintf(b, sizeof b, "0x%llx", static_cast<unsigned long long>(v));
    return b;
}

std::string jsonString(const std::string& s) {
    std::string o = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            o += '\\';
            o += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char b[8];
            std::snprintf(b, sizeof b, "\\u%04x", static_cast<unsigned>(c));
            o += b;
        } else {
            o += c;
        }
    }
    return o + "\"";
}

// The library's state as the host sees it: from the start and stop it
// asked for, the kind of each log packet, and the framework's own
// sub-state messages.
class StateWatch {
  public:
    enum State { kNone, kActive, kIdle, kTouchToWake, kStopped };

    void Set(State s) {
        std::lock_guard<std::mutex> g(lock_);
        if (s == state_) return;
        state_ = s;
        static const char* const kNames[] = {"none", "active", "idle", "touch-to-wake", "stopped"};
        std::fprintf(stderr, "touchd: state %s\n", kNames[s]);
        std::fflush(stderr);
    }
    // The framework's sub-state changes, from its log lines.
    static void OnLog(void* user, int, const char* text) {
        StateWatch* w = static_cast<StateWatch*>(user);
        if (std::strstr(text, "Changing KYT sub-state to ACTIVE_IDLE") != nullptr) {
            w->Set(kIdle);
        } else if (std::strstr(text, "Changing KYT sub-state to ACTIVE_MUTUAL") != nullptr) {
            w->Set(kActive);
        }
    }

  private:
    std::mutex lock_;
    State state_ = kNone;
};

// One event as the host received it.
struct Received {
    touchd::Event ev;
    double rxSeconds = 0;  // since the start of the run
    bool packet = false;   // the log packet could be read
    logpkt::Summary sum;
    const uint8_t* bytes = nullptr;
};

std::string describeLog(const Received& r) {
    if (!r.packet) return "unreadable";
    const logpkt::Summary& s = r.sum;
    touchd::LogPacket lp;
    std::string t = "tag=" + hex(s.tag) + " seq=" + std::to_string(s.seq) +
                    " len=" + std::to_string(s.length) + " subs=";
    if (touchd::DecodeLogPacket(r.bytes, r.ev.logSize, &lp)) {
        for (size_t i = 0; i < lp.subs.size(); ++i) {
            if (i) t += ",";
            t += hex(lp.subs[i].first) + ":" + std::to_string(lp.subs[i].second);
        }
    }
    return t;
}

// Touch states as the host sees them: an id new since the output frame
// before is down, one seen again moves, one gone is up.
class TouchStates {
  public:
    const char* Of(int32_t id) const {
        return std::find(ids_.begin(), ids_.end(), id) != ids_.end() ? "move" : "down";
    }
    // The ids of the frame before that `fr` no longer has; then `fr` is the
    // frame before.
    std::vector<int32_t> Next(const touchd::Frame& fr, int nt) {
        std::vector<int32_t> gone;
        for (int32_t id : ids_) {
            bool still = false;
            for (int t = 0; t < nt; ++t) still = still || fr.pt[t].id == id;
            if (!still) gone.push_back(id);
        }
        ids_.clear();
        for (int t = 0; t < nt; ++t) ids_.push_back(fr.pt[t].id);
        return gone;
    }

  private:
    std::vector<int32_t> ids_;
};

void printEvent(const Received& r, const Options& o, TouchStates* states) {
    const touchd::Event& ev = r.ev;
    const int nf = ev.numFrame < 0 ? 0 : (ev.numFrame > 5 ? 5 : ev.numFrame);
    const bool timed = r.packet && r.sum.hasFrameInfo;
    char rx[32];
    std::snprintf(rx, sizeof rx, "%.6f", r.rxSeconds);
    std::string line;
    if (o.json) {
        line = "{\"frameID\":" + std::to_string(ev.frameID) +
               ",\"numFrame\":" + std::to_string(ev.numFrame);
        if (timed) line += ",\"time_us\":" + std::to_string(r.sum.time);
        line += std::string(",\"rx_s\":") + rx + ",\"frames\":[";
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
                line += "{\"id\":" + std::to_string(p.id) + ",\"state\":\"" + states->Of(p.id) +
                        "\",\"x\":" + std::to_string(p.x) + ",\"y\":" + std::to_string(p.y) +
                        ",\"stylus\":" + std::to_string(p.bStylus) +
                        ",\"major\":" + std::to_string(p.major) +
                        ",\"minor\":" + std::to_string(p.minor) +
                        ",\"orientation\":" + std::to_string(p.orientation) +
                        ",\"area\":" + std::to_string(p.area) + "}";
            }
            line += "],\"up\":[";
            const std::vector<int32_t> gone = states->Next(fr, nt);
            for (size_t g = 0; g < gone.size(); ++g)
                line += (g ? "," : "") + std::to_string(gone[g]);
            line += "]}";
        }
        line += "]";
        if (ev.logInfoPresent && o.log) {
            line += ",\"log\":{\"addr\":\"" + hex(ev.logAddr) +
                    "\",\"size\":" + std::to_string(ev.logSize) +
                    ",\"packet\":" + jsonString(describeLog(r)) + "}";
        }
        line += "}";
    } else {
        line = ev.frameID == touchd::kStopFrameId ? std::string("frame stop")
                                                  : "frame " + std::to_string(ev.frameID);
        if (timed) line += " time=" + std::to_string(r.sum.time) + "us";
        line += std::string(" rx=") + rx + "s";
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
                        std::to_string(p.y) + ") " + states->Of(p.id);
            }
            for (int32_t id : states->Next(fr, nt)) line += " #" + std::to_string(id) + " up";
        }
        if (ev.logInfoPresent && o.log) {
            line += " log=" + hex(ev.logAddr) + "/" + std::to_string(ev.logSize) + " [" +
                    describeLog(r) + "]";
        }
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The text after "key" up to the end of its line, trimmed; empty when absent.
std::string field(const std::string& text, const std::string& key, size_t from = 0) {
    const size_t k = text.find(key, from);
    if (k == std::string::npos) return "";
    size_t b = k + key.size();
    while (b < text.size() && (text[b] == ' ' || text[b] == '\t' || text[b] == '=')) ++b;
    const size_t e = text.find('\n', b);
    return text.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

// Shared between the main thread, the event thread and the signal thread.
struct RunState {
    std::mutex lock;
    std::condition_variable cv;
    bool stopRequested = false;
    bool eventThreadDone = false;
    bool sawStopEvent = false;
    long events = 0;
    long frames = 0;
    bool haveFrameId = false;
    uint32_t lastFrameId = 0;
    int signal = 0;
};

// Frames the event stands for: an event with a log packet is one frame
// (the library writes a packet per frame it hands on); otherwise the gap
// in frame ids counts the frames whose touch-free events the framework
// held back, and an event that repeats the id (an idle scan) is one.
long framesOf(const Received& r, RunState* rs) {
    const uint32_t id = r.ev.frameID;
    if (id == touchd::kStopFrameId) return 0;
    long n = 1;
    if (!r.packet && rs->haveFrameId && id > rs->lastFrameId) n = id - rs->lastFrameId;
    if (!rs->haveFrameId || id > rs->lastFrameId) rs->lastFrameId = id;
    rs->haveFrameId = true;
    return n;
}

// False with a reason when `path` cannot be read as a configuration packet.
bool readConfig(const std::string& path, std::vector<uint8_t>* out, std::string* why) {
    if (!hostio::ReadInput(path, out, why)) return false;
    if (out->empty()) {
        *why = "the file is empty";
        return false;
    }
    return true;
}

bool step(const char* what, int r) {
    if (r != 0) {
        std::fprintf(stderr, "touchd: %s failed (%d)\n", what, r);
        return false;
    }
    return true;
}

// The header: the versions, the panel's lines and the report rate, from the
// interface and the library's own inspection commands.
void printHeader(touchd::Client& client, uint32_t handle, const Options& o) {
    uint16_t magic = 0, items = 0;
    std::vector<uint32_t> words;
    std::string kyt = "?", aue = "?";
    if (client.GetIntfVersions(&magic, &items, &words) == 0) {
        auto ver = [](uint32_t w) {
            return std::to_string((w >> 8) & 0xFF) + "." + std::to_string(w & 0xFF);
        };
        if (words.size() > 0) kyt = ver(words[0]);
        if (words.size() > 1) aue = ver(words[1]);
    }
    auto command = [&](const char* name, std::vector<int32_t> args) {
        int32_t result = 0;
        std::string text;
        if (client.SendCommand(handle, name, args, kDaemonLevel, 65536, &result, &text) != 0)
            return std::string();
        return text;
    };
    const std::string version = command("version", {});
    const std::string fwk = field(version, "Version:", version.find("Touch Framework:"));
    const std::string algo = field(version, "Version:", version.find("Core Algorithms:"));
    const std::string afe = field(version, "Product Name:");
    const std::string fw = field(version, "Firmware version:");
    const std::string cap = command("getAfeHwCap", {});
    const std::string tx = field(cap, "txLines");
    const std::string rxl = field(cap, "rxLines");
    // AFE parameter 1 is the report interval in microseconds.
    const long interval = std::atol(field(command("getAfeParams", {1}), "reportInterval").c_str());
    const long rate = interval > 0 ? (1000000 + interval / 2) / interval : 0;
    auto orUnknown = [](const std::string& s) { return s.empty() ? std::string("?") : s; };
    if (o.json) {
        std::printf(
            "{\"header\":{\"framework\":%s,\"algorithms\":%s,\"interface_kyt\":%s,"
            "\"interface_aue\":%s,\"afe\":%s,\"afe_firmware\":%s,\"tx_lines\":%s,"
            "\"rx_lines\":%s,\"report_rate_hz\":%ld}}\n",
            jsonString(fwk).c_str(), jsonString(algo).c_str(), jsonString(kyt).c_str(),
            jsonString(aue).c_str(), jsonString(afe).c_str(), jsonString(fw).c_str(),
            jsonString(tx).c_str(), jsonString(rxl).c_str(), rate);
    } else {
        std::printf(
            "touchd: framework %s, algorithms %s, interface KYT %s AUE %s, AFE %s firmware %s; "
            "panel %s Tx x %s Rx lines; %ld Hz\n",
            orUnknown(fwk).c_str(), orUnknown(algo).c_str(), kyt.c_str(), aue.c_str(),
            orUnknown(afe).c_str(), orUnknown(fw).c_str(), orUnknown(tx).c_str(),
            orUnknown(rxl).c_str(), rate);
    }
    std::fflush(stdout);
}

// The scene's truth, frame by frame as the chip completes them, into a CSV
// file; called from the event thread and once more at the end.
// What the writer asks of a board: frames completed, the scene time of a
// frame, and the scene it plays.
struct TruthSource {
    std::function<uint32_t()> frames;
    std::function<uint64_t(uint32_t)> frame_time_us;
    const sim::SceneScript* script = nullptr;
    bool loop = false;

    template <class Board>
    static TruthSource Of(Board& b) {
        return TruthSource{.frames = [&b] { return b.model().frames(); },
                           .frame_time_us = [&b](uint32_t n) { return b.frame_time_us(n); },
                           .script = &b.script(),
                           .loop = b.looping()};
    }
};

class TruthWriter {
  public:
    TruthWriter(TruthSource source, const afecfg::DemoPanel& panel, FILE* f,
                const std::string& path)
        : source_(std::move(source)),
          f_(f),
          path_(path),
          map_(truth::ReferenceScreenMap(algocfg::Panel{.afe = panel})) {
        put(sim::truth_csv_header());
    }
    // Writes every frame completed since the last call.
    void CatchUp() {
        std::lock_guard<std::mutex> g(lock_);
        const uint32_t done = source_.frames();
        for (; next_ < done && ok_; ++next_) {
            const uint64_t t = source_.frame_time_us(next_);
            sim::truth_at(*source_.script, map_, t, source_.loop, &now_);
            log_.frame(next_, t, now_, &records_);
            for (const sim::TruthRecord& r : records_) put(sim::truth_csv_line(r));
        }
    }
    // False when a write failed (said on stderr).
    bool Close() {
        CatchUp();
        std::lock_guard<std::mutex> g(lock_);
        if (std::fclose(f_) != 0 && ok_) fail();
        return ok_;
    }

  private:
    void put(const std::string& line) {
        if (ok_ && std::fwrite(line.data(), 1, line.size(), f_) != line.size()) fail();
    }
    void fail() {
        std::fprintf(stderr, "touchd: writing %s failed: %s\n", path_.c_str(),
                     std::strerror(errno));
        ok_ = false;
    }

    TruthSource source_;
    FILE* f_;
    std::string path_;
    sim::ScreenMap map_;
    std::mutex lock_;
    uint32_t next_ = 0;
    bool ok_ = true;
    sim::TruthLog log_;
    std::vector<sim::TruthContact> now_;
    std::vector<sim::TruthRecord> records_;
};

}  // namespace

int main(int argc, char** argv) {
    Options o;
    o.lib = TOUCHD_DEFAULT_LIB;
    std::string why;
    switch (touchd::ParseOptions(argc, argv, &o, &why)) {
        case touchd::ParseResult::kHelp:
            std::fputs(touchd::Usage(TOUCHD_DEFAULT_LIB).c_str(), stdout);
            return 0;
        case touchd::ParseResult::kRefused:
            std::fprintf(stderr, "touchd: %s\n", why.c_str());
            return 2;
        case touchd::ParseResult::kRun:
            break;
    }

    const bool zrk21s = o.panel == "zrk21s";
    const bool zrk20s = o.panel == "zrk20s";
    const afecfg::DemoPanel panel = zrk21s   ? afecfg::Zrk21sDemoPanel()
                                    : zrk20s ? afecfg::Zrk20sDemoPanel()
                                             : afecfg::DemoPanel{};
    std::vector<uint8_t> packet;
    if (!o.dumpConfig.empty()) {
        packet = touchd::DefaultConfigPacket(panel);
        FILE* f = std::fopen(o.dumpConfig.c_str(), "wb");
        const bool ok =
            f != nullptr && std::fwrite(packet.data(), 1, packet.size(), f) == packet.size();
        const int err = errno;
        if (f != nullptr && std::fclose(f) != 0) {
            std::fprintf(stderr, "touchd: cannot write %s: %s\n", o.dumpConfig.c_str(),
                         std::strerror(errno));
            return 1;
        }
        if (!ok) {
            std::fprintf(stderr, "touchd: cannot write %s: %s\n", o.dumpConfig.c_str(),
                         std::strerror(err));
            return 1;
        }
        return 0;
    }
    if (o.config.empty()) {
        packet = touchd::DefaultConfigPacket(panel);
    } else if (!readConfig(o.config, &packet, &why)) {
        std::fprintf(stderr, "touchd: cannot read configuration %s: %s\n", o.config.c_str(),
                     why.c_str());
        return 1;
    }
    FILE* saveLog = nullptr;
    if (!o.saveLog.empty()) {
        saveLog = std::fopen(o.saveLog.c_str(), "wb");
        if (saveLog == nullptr) {
            std::fprintf(stderr, "touchd: cannot write %s: %s\n", o.saveLog.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }
    bool saveOk = true;
    auto save = [&](const uint8_t* p, size_t n) {
        if (saveLog != nullptr && saveOk && std::fwrite(p, 1, n, saveLog) != n) {
            std::fprintf(stderr, "touchd: writing %s failed: %s\n", o.saveLog.c_str(),
                         std::strerror(errno));
            saveOk = false;
        }
    };

    // Signals go to one thread of their own; the others never see them.
    sigset_t sigs;
    sigemptyset(&sigs);
    sigaddset(&sigs, SIGINT);
    sigaddset(&sigs, SIGTERM);
    sigaddset(&sigs, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &sigs, nullptr);

    // The simulated controller the library drives, scanning in real time;
    // the process's one copy of the platform is shared with the library.
    std::unique_ptr<touchd::SimBoard> board20h;
    std::unique_ptr<touchd::Zrk21sBoard> board21s;
    std::unique_ptr<touchd::Zrk20sBoard> board20s;
    bool played = false;
    TruthSource source;
    if (zrk20s) {
        board20s = std::make_unique<touchd::Zrk20sBoard>(panel);
        played = board20s->PlayScene(o.scene, !o.once, &why);
        source = TruthSource::Of(*board20s);
    } else if (zrk21s) {
        board21s = std::make_unique<touchd::Zrk21sBoard>(panel);
        played = board21s->PlayScene(o.scene, !o.once, &why);
        source = TruthSource::Of(*board21s);
    } else {
        board20h = std::make_unique<touchd::SimBoard>(panel);
        played = board20h->PlayScene(o.scene, !o.once, &why);
        source = TruthSource::Of(*board20h);
    }
    if (!played) {
        std::fprintf(stderr, "touchd: %s\n", why.c_str());
        if (saveLog != nullptr) std::fclose(saveLog);
        return 2;
    }
    std::unique_ptr<TruthWriter> truthOut;
    if (!o.truth.empty()) {
        FILE* f = std::fopen(o.truth.c_str(), "w");
        if (f == nullptr) {
            std::fprintf(stderr, "touchd: cannot write %s: %s\n", o.truth.c_str(),
                         std::strerror(errno));
            if (saveLog != nullptr) std::fclose(saveLog);
            return 1;
        }
        truthOut = std::make_unique<TruthWriter>(source, panel, f, o.truth);
    }
    if (board21s) board21s->StartClock();
    if (board20s) board20s->StartClock();
    if (board20h) board20h->StartClock();

    StateWatch state;
    dak_hook_log_set_listener(&StateWatch::OnLog, &state);

    const Clock::time_point t0 = Clock::now();
    zipcall::Runtime rt;
    std::string err;
    if (!rt.Load(o.lib, "Zipcall_Touch_skel_handle_invoke", &err)) {
        std::fprintf(stderr, "touchd: cannot load %s: %s\n", o.lib.c_str(), err.c_str());
        dak_hook_log_set_listener(nullptr, nullptr);
        if (saveLog != nullptr) std::fclose(saveLog);
        return 1;
    }
    zipcall::RemoteHandle remote = 0;
    bool ok = step("open", rt.Open(o.uri, &remote));
    touchd::Client client(rt, remote);
    // The simulated panel of the library variant scans between start and stop.
    using PumpFn = void (*)(int);
    PumpFn pump = reinterpret_cast<PumpFn>(rt.Symbol("touch_sim_pump_enable"));

    uint32_t handle = 0;
    bool opened = false, inited = false, started = false;
    const bool logging = !o.noLogging;
    int32_t cmdResult = 0;
    bool cmdRan = false;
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
    // Set before the stop: its event is the last this run takes, so the
    // event thread ends with it rather than calling into a library being
    // de-initialised.
    std::atomic<bool> stopping{false};
    // Set before the de-initialisation: a call that then finds the
    // framework down ends the event thread instead of counting as a failure.
    std::atomic<bool> goingDown{false};
    if (ok) {
        ok = step("KYT_OpenSys", client.OpenSys(&handle));
        opened = ok;
    }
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
    // The gesture engine runs on the instance from its Init to its DeInit.
    uint32_t aue = 0;
    bool aueOpened = false, aueInited = false;
    if (ok) {
        ok = step("AUE_OpenSys", client.AueOpenSys(handle, &aue));
        aueOpened = ok;
    }
    if (ok) {
        ok = step("AUE_Init", client.AueInit(aue));
        aueInited = ok;
    }
    if (ok)
        ok = step("KYT_DownloadFirmware",
                  client.DownloadFirmware(handle, zrk20s   ? touchd::Zrk20sKordFirmware()
                                                  : zrk21s ? touchd::DefaultZrk21sKordFirmware()
                                                           : touchd::DefaultKordFirmware()));
    if (ok && logging) {
        ok = step("KYT_ToggleLogging", client.ToggleLogging(handle, true));
    }
    if (ok && o.logMask >= 0) {
        zipcall::Packer in(8);
        in.u32(0, handle).u32(4, static_cast<uint32_t>(o.logMask));
        zipcall::Call c(touchd::kSetLogMask);
        c.In(in.data(), 8);
        ok = step("KYT_SetLogMask", c.Invoke(rt, remote));
    }
    if (ok && saveLog != nullptr) {
        // The metadata packet first: it describes the AFE's power modes.
        std::vector<uint8_t> meta;
        int r = client.GetConfigProperty(handle, 8192, &meta);
        logpkt::Summary ms;
        if (r == 0 && logpkt::Summarize(meta.data(), meta.size(), &ms)) {
            save(meta.data(), ms.length);
        } else {
            std::fprintf(stderr, "touchd: no metadata packet (%d)\n", r);
        }
    }

    if (ok) {
        eventThread = std::thread([&] {
            int failures = 0;
            TouchStates states;
            for (;;) {
                Received r;
                int res = client.GetTouchEvent(handle, &r.ev);
                if (res == 3) break;  // the framework is going down
                if (res != 0 && goingDown.load()) break;
                if (res != 0) {
                    // Failures repeat only when something is badly wrong.
                    if (++failures > 100) {
                        std::fprintf(stderr, "touchd: KYT_GetTouchEvent keeps failing (%d)\n", res);
                        break;
                    }
                    continue;
                }
                failures = 0;
                if (r.ev.frameID != touchd::kStopFrameId && o.frames >= 0) {
                    // Frames that were queued before the stop took effect
                    // are past the count asked for: drained, not shown.
                    std::lock_guard<std::mutex> g(rs.lock);
                    if (rs.frames >= o.frames) continue;
                }
                r.rxSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
                if (r.ev.logInfoPresent) {
                    r.bytes = static_cast<const uint8_t*>(
                        zipcall_hooks_host_ptr(r.ev.logAddr, r.ev.logSize));
                    r.packet =
                        r.bytes != nullptr && logpkt::Summarize(r.bytes, r.ev.logSize, &r.sum);
                }
                if (r.packet) {
                    save(r.bytes, r.sum.length);
                    // Active packets say nothing new: the last one before
                    // the idle entry comes after the framework's notice.
                    if (r.sum.kind == logpkt::Summary::kIdle) state.Set(StateWatch::kIdle);
                    if (r.sum.kind == logpkt::Summary::kTouchToWake)
                        state.Set(StateWatch::kTouchToWake);
                }
                if (!o.quiet && !o.cmd) printEvent(r, o, &states);
                if (truthOut) truthOut->CatchUp();
                std::lock_guard<std::mutex> g(rs.lock);
                ++rs.events;
                if (r.ev.frameID == touchd::kStopFrameId) rs.sawStopEvent = true;
                rs.frames += framesOf(r, &rs);
                if (o.frames >= 0 && rs.frames >= o.frames) rs.stopRequested = true;
                rs.cv.notify_all();
                if (r.ev.frameID == touchd::kStopFrameId && stopping.load()) break;
            }
            std::lock_guard<std::mutex> g(rs.lock);
            rs.eventThreadDone = true;
            rs.cv.notify_all();
        });
        ok = step("KYT_Start", client.Start(handle));
        started = ok;
        if (ok) {
            state.Set(StateWatch::kActive);
            if (pump != nullptr) pump(1);
            if (!o.cmd) printHeader(client, handle, o);
        }
        if (ok && o.cmd) {
            // The chip is scanning once the first frame is in.
            {
                std::unique_lock<std::mutex> g(rs.lock);
                rs.cv.wait_for(g, kFirstFrameWait,
                               [&] { return rs.frames > 0 || rs.stopRequested; });
            }
            std::string text;
            ok =
                step("KYT_SendCommand",
                     client.SendCommand(handle, o.cmdName, o.cmdArgs, static_cast<uint8_t>(o.level),
                                        static_cast<uint32_t>(o.outLen), &cmdResult, &text));
            if (ok) {
                cmdRan = true;
                std::printf("%s", text.c_str());
                if (!text.empty() && text.back() != '\n') std::printf("\n");
                std::fflush(stdout);
                std::fprintf(stderr, "touchd: result %d\n", cmdResult);
            }
        } else if (ok) {
            std::unique_lock<std::mutex> g(rs.lock);
            auto done = [&] {
                return rs.stopRequested || rs.eventThreadDone ||
                       (o.frames >= 0 && rs.frames >= o.frames);
            };
            if (o.seconds >= 0) {
                const auto until = t0 + std::chrono::duration_cast<Clock::duration>(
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
        stopping.store(true);
        const bool stopped = step("KYT_Stop", client.Stop(handle));
        ok = stopped && ok;
        if (stopped) state.Set(o.ttw > 0 ? StateWatch::kTouchToWake : StateWatch::kStopped);
        if (stopped) {
            // The stop's own event is queued; let the event thread take it
            // before de-initialising wakes that thread for good.
            std::unique_lock<std::mutex> g(rs.lock);
            rs.cv.wait_for(g, kStopEventWait,
                           [&] { return rs.sawStopEvent || rs.eventThreadDone; });
        }
    }
    if (aueInited) ok = step("AUE_DeInit", client.AueDeInit(aue)) && ok;
    if (aueOpened) ok = step("AUE_CloseSys", client.AueCloseSys(aue)) && ok;
    bool deinited = true;
    if (inited) {
        goingDown.store(true);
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
    if (remote != 0) ok = step("close", rt.Close(remote)) && ok;
    dak_hook_log_set_listener(nullptr, nullptr);
    rt.Unload();

    pthread_kill(sigThread.native_handle(), SIGUSR1);
    sigThread.join();
    if (board20h) board20h->StopClock();
    if (board21s) board21s->StopClock();
    if (board20s) board20s->StopClock();
    if (truthOut && !truthOut->Close()) ok = false;

    if (saveLog != nullptr && std::fclose(saveLog) != 0 && saveOk) {
        std::fprintf(stderr, "touchd: writing %s failed: %s\n", o.saveLog.c_str(),
                     std::strerror(errno));
        saveOk = false;
    }
    ok = ok && saveOk;
    std::fprintf(stderr, "touchd: %ld frames, %ld events%s\n", rs.frames, rs.events,
                 rs.signal != 0 ? " (interrupted)" : "");
    if (!ok) return 1;
    return cmdRan && cmdResult != 0 ? 3 : 0;
}
