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
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "controller/sim_controller.h"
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
// How often the run looks at the controller's scene time.
constexpr auto kScenePoll = std::chrono::milliseconds(5);
// How long the end of the scene waits for the host to take the rest of it.
constexpr auto kCatchUpWait = std::chrono::seconds(2);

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

// The library's state as it reports it: the start and stop it answered,
// the kind of each log packet, the framework's sub-state messages, the
// controller's mode after a stop, and the wakes the framework hands to the
// gesture engine.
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
    static void OnLog(void* user, int, const char* text) {
        StateWatch* w = static_cast<StateWatch*>(user);
        if (std::strstr(text, "Changing KYT sub-state to ACTIVE_IDLE") != nullptr) {
            w->Set(kIdle);
        } else if (std::strstr(text, "Changing KYT sub-state to ACTIVE_MUTUAL") != nullptr) {
            w->Set(kActive);
        } else if (std::strstr(text, "There is Double tap for AUE") != nullptr ||
                   std::strstr(text, "[HAL_UIMG] : DOUBLE_TAP Detected") != nullptr) {
            // The framework's notice, or the island pass's, which has none.
            w->Wake("double-tap");
        } else if (std::strstr(text, "There is new gesture data for AUE") != nullptr) {
            w->Wake("gesture");
        } else if (std::strstr(text, "There is GESTURE_ERROR for AUE") != nullptr) {
            w->Wake("gesture error");
        }
    }

  private:
    void Wake(const char* what) {
        std::lock_guard<std::mutex> g(lock_);
        std::fprintf(stderr, "touchd: wake %s\n", what);
        std::fflush(stderr);
    }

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
// before is down, one seen again moves, one gone is up. A dropped frame
// reports no touches but ends none: the library keeps their ids.
class TouchStates {
  public:
    const char* Of(int32_t id) const {
        return std::find(ids_.begin(), ids_.end(), id) != ids_.end() ? "move" : "down";
    }
    // The ids of the frame before that `fr` no longer has; then `fr` is the
    // frame before.
    std::vector<int32_t> Next(const touchd::Frame& fr, int nt) {
        if (fr.isDropFrame) return {};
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

const char* jsonBool(int v) {
    return v != 0 ? "true" : "false";
}

int touchesOf(const touchd::Frame& fr) {
    return fr.numTouch < 0 ? 0 : (fr.numTouch > 10 ? 10 : fr.numTouch);
}

// One JSON object; every field keeps one type: numbers, booleans, strings
// and arrays, a field left out when there is nothing to say.
std::string jsonEvent(const Received& r, const Options& o, TouchStates* states, const char* rx) {
    const touchd::Event& ev = r.ev;
    if (ev.frameID == touchd::kStopFrameId) {
        return std::string("{\"event\":\"stop\",\"rx_s\":") + rx + "}";
    }
    const int nf = ev.numFrame < 0 ? 0 : (ev.numFrame > 5 ? 5 : ev.numFrame);
    std::string line = "{\"event\":\"frame\",\"frameID\":" + std::to_string(ev.frameID) +
                       ",\"numFrame\":" + std::to_string(ev.numFrame);
    if (r.packet && r.sum.hasFrameInfo) line += ",\"time_us\":" + std::to_string(r.sum.time);
    line += std::string(",\"rx_s\":") + rx + ",\"frames\":[";
    for (int f = 0; f < nf; ++f) {
        const touchd::Frame& fr = ev.frame[f];
        if (f) line += ",";
        line += std::string("{\"drop\":") + jsonBool(fr.isDropFrame) +
                ",\"hasTouch\":" + jsonBool(fr.hasTouch) +
                ",\"buttons\":" + std::to_string(fr.buttonStatus) + ",\"touches\":[";
        const int nt = touchesOf(fr);
        for (int t = 0; t < nt; ++t) {
            const touchd::Point& p = fr.pt[t];
            if (t) line += ",";
            line += "{\"id\":" + std::to_string(p.id) + ",\"state\":\"" + states->Of(p.id) +
                    "\",\"x\":" + std::to_string(p.x) + ",\"y\":" + std::to_string(p.y) +
                    ",\"stylus\":" + jsonBool(p.bStylus) + ",\"major\":" + std::to_string(p.major) +
                    ",\"minor\":" + std::to_string(p.minor) +
                    ",\"orientation\":" + std::to_string(p.orientation) +
                    ",\"area\":" + std::to_string(p.area) + "}";
        }
        line += "],\"up\":[";
        const std::vector<int32_t> gone = states->Next(fr, nt);
        for (size_t g = 0; g < gone.size(); ++g) line += (g ? "," : "") + std::to_string(gone[g]);
        line += "]}";
    }
    line += "]";
    if (ev.logInfoPresent && o.log) {
        line += ",\"log\":{\"addr\":\"" + hex(ev.logAddr) +
                "\",\"size\":" + std::to_string(ev.logSize) +
                ",\"packet\":" + jsonString(describeLog(r)) + "}";
    }
    return line + "}";
}

std::string textEvent(const Received& r, const Options& o, TouchStates* states, const char* rx) {
    const touchd::Event& ev = r.ev;
    if (ev.frameID == touchd::kStopFrameId) return std::string("frame stop rx=") + rx + "s";
    const int nf = ev.numFrame < 0 ? 0 : (ev.numFrame > 5 ? 5 : ev.numFrame);
    std::string line = "frame " + std::to_string(ev.frameID);
    if (r.packet && r.sum.hasFrameInfo) line += " time=" + std::to_string(r.sum.time) + "us";
    line += std::string(" rx=") + rx + "s";
    line += " outputs=" + std::to_string(ev.numFrame);
    for (int f = 0; f < nf; ++f) {
        const touchd::Frame& fr = ev.frame[f];
        line += " |";
        if (fr.isDropFrame) line += " drop";
        if (fr.buttonStatus) line += " buttons=" + hex(fr.buttonStatus);
        const int nt = touchesOf(fr);
        if (nt == 0 && !fr.isDropFrame) line += " no touch";
        for (int t = 0; t < nt; ++t) {
            const touchd::Point& p = fr.pt[t];
            line += " #" + std::to_string(p.id) + "@(" + std::to_string(p.x) + "," +
                    std::to_string(p.y) + ") " + states->Of(p.id) +
                    " size=" + std::to_string(p.major) + "x" + std::to_string(p.minor) +
                    " area=" + std::to_string(p.area);
            if (p.bStylus) line += " stylus";
        }
        for (int32_t id : states->Next(fr, nt)) line += " #" + std::to_string(id) + " up";
    }
    if (ev.logInfoPresent && o.log) {
        line += " log=" + hex(ev.logAddr) + "/" + std::to_string(ev.logSize) + " [" +
                describeLog(r) + "]";
    }
    return line;
}

void printEvent(const Received& r, const Options& o, TouchStates* states) {
    char rx[32];
    std::snprintf(rx, sizeof rx, "%.6f", r.rxSeconds);
    const std::string line = o.json ? jsonEvent(r, o, states, rx) : textEvent(r, o, states, rx);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

const char* blobActionName(int16_t a) {
    static const char* const names[] = {"down", "move", "up", "none"};
    return a >= 0 && a < 4 ? names[a] : "?";
}

const char* blobGestureName(int16_t g) {
    static const char* const names[] = {"swipe", "rotate", "long-press", "press", "?", "none"};
    return g >= 0 && g < 6 ? names[g] : "?";
}

const char* blobOrientationName(int16_t o) {
    static const char* const names[] = {"horizontal", "vertical", "other"};
    return o >= 0 && o < 3 ? names[o] : "?";
}

// A blob event: its kind, the contact's fingers and newest box, and the
// gesture when it has one.
void printBlobEvent(const touchd::BlobEvent& b, double rxSeconds, const Options& o) {
    const char* kind = b.eventType == 3 ? "both" : (b.eventType == 2 ? "motion" : "gesture");
    const int fingers = b.tool == 8 ? 2 : (b.tool == 0 ? 1 : 0);
    const touchd::BlobBox& x = b.box;
    char line[512];
    if (o.json) {
        std::snprintf(
            line, sizeof line,
            "{\"blob\":{\"rx\":%.6f,\"kind\":\"%s\",\"id\":%u,\"action\":\"%s\",\"fingers\":%d,"
            "\"box\":[[%.1f,%.1f],[%.1f,%.1f],[%.1f,%.1f],[%.1f,%.1f]],\"angle\":%.1f,"
            "\"gesture\":\"%s\",\"orientation\":\"%s\",\"distX\":%.1f,\"distY\":%.1f}}",
            rxSeconds, kind, unsigned{b.id}, blobActionName(b.action), fingers,
            static_cast<double>(x.ulx), static_cast<double>(x.uly), static_cast<double>(x.urx),
            static_cast<double>(x.ury), static_cast<double>(x.lrx), static_cast<double>(x.lry),
            static_cast<double>(x.llx), static_cast<double>(x.lly), static_cast<double>(x.rotation),
            (b.eventType & 1) ? blobGestureName(b.gestureType) : "none",
            blobOrientationName(b.toolOrientation), static_cast<double>(b.distX),
            static_cast<double>(b.distY));
    } else {
        int n = std::snprintf(
            line, sizeof line,
            "%.6f blob %s id=%u action=%s fingers=%d box=(%.1f,%.1f)(%.1f,%.1f)(%.1f,%.1f)"
            "(%.1f,%.1f) angle=%.1f",
            rxSeconds, kind, unsigned{b.id}, blobActionName(b.action), fingers,
            static_cast<double>(x.ulx), static_cast<double>(x.uly), static_cast<double>(x.urx),
            static_cast<double>(x.ury), static_cast<double>(x.lrx), static_cast<double>(x.lry),
            static_cast<double>(x.llx), static_cast<double>(x.lly),
            static_cast<double>(x.rotation));
        if ((b.eventType & 1) && n > 0 && static_cast<size_t>(n) < sizeof line) {
            std::snprintf(line + n, sizeof line - static_cast<size_t>(n),
                          " gesture=%s orientation=%s dist=(%.1f,%.1f)",
                          blobGestureName(b.gestureType), blobOrientationName(b.toolOrientation),
                          static_cast<double>(b.distX), static_cast<double>(b.distY));
        }
    }
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// A stroke symbol as the host names it: the built-in ones by their letter
// or shape, user symbols by the name they were trained under, else by
// their number.
std::string symbolName(uint32_t id, const std::map<uint32_t, std::string>& trained) {
    static const char* const kBuiltIn[] = {"double-tap",
                                           "circle",
                                           "chevron-down",
                                           "chevron-right",
                                           "chevron-left",
                                           "chevron-up",
                                           "pause",
                                           "swipe-right",
                                           "swipe-left",
                                           "swipe-up",
                                           "swipe-down",
                                           "M",
                                           "W",
                                           "C",
                                           "E",
                                           "V",
                                           "S",
                                           "Z"};
    const auto t = trained.find(id);
    if (t != trained.end()) return t->second;
    if (id >= touchd::kSymbolDoubleTap && id < touchd::kSymbolDoubleTap + std::size(kBuiltIn))
        return kBuiltIn[id - touchd::kSymbolDoubleTap];
    if (id >= 513 && id <= 532) return "user-" + std::to_string(id - 512);
    return id == touchd::kSymbolNone ? "none" : "?";
}

// A stroke event: a double tap or a drawn symbol, with the points of each
// stroke (a double tap from the controller has none).
void printGestureEvent(const touchd::StrokeEvent& e, double rxSeconds, const Options& o,
                       const std::string& name) {
    const bool tap = e.symbolId == touchd::kSymbolDoubleTap;
    std::string line;
    char head[160];
    if (o.json) {
        std::snprintf(head, sizeof head,
                      "{\"gesture\":{\"rx\":%.6f,\"kind\":\"%s\",\"symbol\":", rxSeconds,
                      tap ? "tap" : "symbol");
        line = head + jsonString(name) + ",\"id\":" + std::to_string(e.symbolId) + ",\"strokes\":[";
        for (size_t k = 0; k < e.strokes.size(); ++k) {
            line += k ? ",[" : "[";
            for (size_t i = 0; i < e.strokes[k].size(); ++i) {
                line += (i ? ",[" : "[") + std::to_string(e.strokes[k][i].first) + "," +
                        std::to_string(e.strokes[k][i].second) + "]";
            }
            line += "]";
        }
        line += "]}}";
    } else {
        size_t points = 0;
        for (const auto& st : e.strokes) points += st.size();
        std::snprintf(head, sizeof head, "%.6f gesture %s ", rxSeconds, tap ? "tap" : "symbol");
        line = head + name + " id=" + std::to_string(e.symbolId) +
               " strokes=" + std::to_string(e.strokes.size()) + " points=" + std::to_string(points);
        for (size_t k = 0; k < e.strokes.size(); ++k) {
            line += k ? " |" : "";
            line += " ";
            for (const auto& [x, y] : e.strokes[k])
                line += "(" + std::to_string(x) + "," + std::to_string(y) + ")";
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
    bool headerOut = false;  // the header is printed, or none will be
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
        // Strings for versions and names, numbers for counts; what the
        // library did not answer is left out.
        std::string h;
        auto text = [&](const char* key, const std::string& v) {
            if (v.empty() || v == "?") return;
            h += std::string(h.empty() ? "" : ",") + "\"" + key + "\":" + jsonString(v);
        };
        auto number = [&](const char* key, const std::string& v) {
            char* end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end != '\0') return;
            h += std::string(h.empty() ? "" : ",") + "\"" + key + "\":" + std::to_string(n);
        };
        text("framework", fwk);
        text("algorithms", algo);
        text("interface_kyt", kyt);
        text("interface_aue", aue);
        text("afe", afe);
        text("afe_firmware", fw);
        number("tx_lines", tx);
        number("rx_lines", rxl);
        if (rate > 0) number("report_rate_hz", std::to_string(rate));
        std::printf("{\"header\":{%s}}\n", h.c_str());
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

// TOUCH_LOG_LEVEL, when set, is one of the log levels.
bool logLevelOk(std::string* why) {
    const char* e = std::getenv("TOUCH_LOG_LEVEL");
    if (e == nullptr || *e == '\0') return true;
    const std::string v = e;
    if (v.size() == 1 && v[0] >= '0' && v[0] <= '4') return true;
    *why = "TOUCH_LOG_LEVEL '" + v + "' is not a log level (0 to 4)";
    return false;
}

// The controller a sensor sub-packet names (its tsc_id), as touchd knows it.
std::string controllerName(uint32_t id) {
    char b[48];
    const char* name = id == afecfg::DemoPanel{}.controller_id         ? "ZRK20H"
                       : id == afecfg::Zrk21sDemoPanel().controller_id ? "ZRK21S"
                       : id == afecfg::Zrk20sDemoPanel().controller_id ? "ZRK20S"
                                                                       : nullptr;
    if (name != nullptr) {
        std::snprintf(b, sizeof b, "%s (0x%04X)", name, static_cast<unsigned>(id));
    } else {
        std::snprintf(b, sizeof b, "0x%04X", static_cast<unsigned>(id));
    }
    return b;
}

// False with the reason when the packet's sensor sub-packet is for another
// controller or another panel than the simulated one: the library would
// run it on the wrong chip without a word.
bool packetFitsBoard(const std::vector<uint8_t>& packet, const afecfg::DemoPanel& panel,
                     std::string* why) {
    constexpr uint32_t kSensorSub = 0xF100u;
    constexpr uint32_t kTscId = 0x10003u, kTxCount = 0x10004u, kRxCount = 0x10005u;
    long tsc = -1, tx = -1, rx = -1;
    cfgpkt::Dump(packet.data(), packet.size(),
                 [&](uint32_t sub, uint32_t id, uint8_t type, const uint8_t* p, size_t n) {
                     if (sub != kSensorSub || type != cfgpkt::kU16 || n != 2) return std::string();
                     const long v = p[0] | (p[1] << 8);
                     if (id == kTscId) tsc = v;
                     if (id == kTxCount) tx = v;
                     if (id == kRxCount) rx = v;
                     return std::string();
                 });
    const std::string board = controllerName(panel.controller_id);
    if (tsc >= 0 && tsc != panel.controller_id) {
        *why = "it is for controller " + controllerName(static_cast<uint32_t>(tsc)) +
               ", the simulated one is " + board + " (see --panel)";
        return false;
    }
    if ((tx >= 0 && tx != panel.tx_count) || (rx >= 0 && rx != panel.rx_count)) {
        *why = "it is for a panel of " + std::to_string(tx) + " Tx x " + std::to_string(rx) +
               " Rx lines, the simulated " + board + " panel has " +
               std::to_string(panel.tx_count) + " x " + std::to_string(panel.rx_count);
        return false;
    }
    return true;
}

// The simulated controller of --panel, scanning in real time; the
// process's one copy of the platform is shared with the library.
class Board {
  public:
    Board(const std::string& name, uint16_t idleLogMask, unsigned buttons)
        : zrk21s_(name == "zrk21s"),
          zrk20s_(name == "zrk20s"),
          panel_(zrk21s_   ? afecfg::Zrk21sDemoPanel()
                 : zrk20s_ ? afecfg::Zrk20sDemoPanel()
                           : afecfg::DemoPanel{}) {
        panel_.idle_ttw_debug_mask = idleLogMask;
        if (buttons != 0) panel_ = afecfg::WithButtons(panel_, buttons);
    }

    const afecfg::DemoPanel& panel() const { return panel_; }

    bool Play(const std::string& scene, bool loop, std::string* why) {
        if (zrk20s_) {
            b20s_ = std::make_unique<touchd::Zrk20sBoard>(panel_);
            source_ = TruthSource::Of(*b20s_);
            return b20s_->PlayScene(scene, loop, why);
        }
        if (zrk21s_) {
            b21s_ = std::make_unique<touchd::Zrk21sBoard>(panel_);
            source_ = TruthSource::Of(*b21s_);
            return b21s_->PlayScene(scene, loop, why);
        }
        b20h_ = std::make_unique<touchd::SimBoard>(panel_);
        source_ = TruthSource::Of(*b20h_);
        return b20h_->PlayScene(scene, loop, why);
    }
    void AddDefect(const sim::PanelDefect& d) {
        if (b20s_) b20s_->scene().add_defect(d);
        if (b21s_) b21s_->scene().add_defect(d);
        if (b20h_) b20h_->scene().add_defect(d);
    }
    const TruthSource& source() const { return source_; }
    // Frames at the programmed rate from here.
    void StartClock() {
        if (b21s_) b21s_->StartClock();
        if (b20s_) b20s_->StartClock();
        if (b20h_) b20h_->StartClock();
    }
    void StopClock() {
        if (b20h_) b20h_->StopClock();
        if (b21s_) b21s_->StopClock();
        if (b20s_) b20s_->StopClock();
    }
    // Scene time starts when the controller scans, not while the library
    // comes up: the ZRK20H's runs in real time from here, the others' counts
    // their scans.
    void StartScene() {
        if (b20h_) b20h_->StartSceneTime();
    }
    // The controller's scene time now: what it has scanned of the scene.
    uint64_t SceneUs() {
        if (b20s_) return b20s_->model().kord_time_us();
        if (b21s_) {
            sim::Zrk21sKordModel& m = b21s_->model();
            return m.frame_time_us(m.frames()) + m.kord_time_us();
        }
        return b20h_ ? b20h_->frame_time_us(b20h_->model().frames()) : 0;
    }
    // One play of the scene is over.
    bool SceneOver() { return SceneUs() >= LengthUs(); }
    uint64_t LengthUs() const { return source_.script->length_us; }
    std::vector<uint8_t> Firmware() const {
        return zrk20s_   ? touchd::Zrk20sKordFirmware()
               : zrk21s_ ? touchd::DefaultZrk21sKordFirmware()
                         : touchd::DefaultKordFirmware();
    }

  private:
    bool zrk21s_, zrk20s_;
    afecfg::DemoPanel panel_;
    std::unique_ptr<touchd::SimBoard> b20h_;
    std::unique_ptr<touchd::Zrk21sBoard> b21s_;
    std::unique_ptr<touchd::Zrk20sBoard> b20s_;
    TruthSource source_;
};

Clock::time_point after(Clock::time_point t, double seconds) {
    return t + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// One run of the daemon, step by step: the checks and files, the board, the
// library's bring-up, the run itself (events, a command, touch-to-wake) and
// the shutdown in the host's order.
class Daemon {
  public:
    explicit Daemon(const Options& o)
        : o_(o),
          board_(o.panel, static_cast<uint16_t>(o.idleLogMask), static_cast<unsigned>(o.buttons)) {}

    int Run() {
        int rc = Prepare();
        if (rc >= 0) return rc;
        rc = StartBoard();
        if (rc >= 0) return rc;
        rc = LoadLibrary();
        if (rc >= 0) return rc;
        BringUp();
        if (ok_) StartEvents();
        if (ok_) StartScanning();
        if (ok_ && o_.cmd) {
            RunCommand();
        } else if (ok_) {
            WaitForTheEnd();
        }
        ShutDown();
        return Finish();
    }

  private:
    // -1 to go on, else the exit status.
    int Prepare() {
        std::string why;
        if (!logLevelOk(&why)) {
            std::fprintf(stderr, "touchd: %s\n", why.c_str());
            return 2;
        }
        if (!o_.dumpConfig.empty()) return DumpConfig();
        if (o_.config.empty()) {
            packet_ = touchd::DefaultConfigPacket(board_.panel());
        } else if (!readConfig(o_.config, &packet_, &why)) {
            std::fprintf(stderr, "touchd: cannot read configuration %s: %s\n", o_.config.c_str(),
                         why.c_str());
            return 1;
        } else if (!packetFitsBoard(packet_, board_.panel(), &why)) {
            std::fprintf(stderr, "touchd: configuration %s refused: %s\n", o_.config.c_str(),
                         why.c_str());
            return 1;
        }
        if (!o_.saveLog.empty()) {
            saveLog_ = std::fopen(o_.saveLog.c_str(), "wb");
            if (saveLog_ == nullptr) {
                std::fprintf(stderr, "touchd: cannot write %s: %s\n", o_.saveLog.c_str(),
                             std::strerror(errno));
                return 1;
            }
        }
        return -1;
    }

    int DumpConfig() {
        const std::vector<uint8_t> packet = touchd::DefaultConfigPacket(board_.panel());
        FILE* f = std::fopen(o_.dumpConfig.c_str(), "wb");
        const bool ok =
            f != nullptr && std::fwrite(packet.data(), 1, packet.size(), f) == packet.size();
        const int err = errno;
        if (f != nullptr && std::fclose(f) != 0) {
            std::fprintf(stderr, "touchd: cannot write %s: %s\n", o_.dumpConfig.c_str(),
                         std::strerror(errno));
            return 1;
        }
        if (!ok) {
            std::fprintf(stderr, "touchd: cannot write %s: %s\n", o_.dumpConfig.c_str(),
                         std::strerror(err));
            return 1;
        }
        return 0;
    }

    void Save(const uint8_t* p, size_t n) {
        if (saveLog_ != nullptr && saveOk_ && std::fwrite(p, 1, n, saveLog_) != n) {
            std::fprintf(stderr, "touchd: writing %s failed: %s\n", o_.saveLog.c_str(),
                         std::strerror(errno));
            saveOk_ = false;
        }
    }

    void CloseSaveLog() {
        if (saveLog_ != nullptr) std::fclose(saveLog_);
        saveLog_ = nullptr;
    }

    int StartBoard() {
        // Signals go to one thread of their own; the others never see them.
        sigemptyset(&sigs_);
        sigaddset(&sigs_, SIGINT);
        sigaddset(&sigs_, SIGTERM);
        sigaddset(&sigs_, SIGUSR1);
        pthread_sigmask(SIG_BLOCK, &sigs_, nullptr);
        std::string why;
        if (!board_.Play(o_.scene, !o_.once, &why)) {
            std::fprintf(stderr, "touchd: %s\n", why.c_str());
            CloseSaveLog();
            return 2;
        }
        for (const std::string& text : o_.defects) {
            sim::PanelDefect d;
            if (sim::parse_defect(text, &d, &why)) board_.AddDefect(d);  // checked with the options
        }
        if (!o_.truth.empty()) {
            FILE* f = std::fopen(o_.truth.c_str(), "w");
            if (f == nullptr) {
                std::fprintf(stderr, "touchd: cannot write %s: %s\n", o_.truth.c_str(),
                             std::strerror(errno));
                CloseSaveLog();
                return 1;
            }
            truthOut_ = std::make_unique<TruthWriter>(board_.source(), board_.panel(), f, o_.truth);
        }
        board_.StartClock();
        return -1;
    }

    int LoadLibrary() {
        dak_hook_log_set_listener(&StateWatch::OnLog, &state_);
        std::string err;
        if (!rt_.Load(o_.lib, "Zipcall_Touch_skel_handle_invoke", &err)) {
            std::fprintf(stderr, "touchd: cannot load %s: %s\n", o_.lib.c_str(), err.c_str());
            dak_hook_log_set_listener(nullptr, nullptr);
            CloseSaveLog();
            return 1;
        }
        ok_ = step("open", rt_.Open(o_.uri, &remote_));
        client_ = std::make_unique<touchd::Client>(rt_, remote_);
        // The simulated panel of the library variant scans between start and stop.
        pump_ = reinterpret_cast<PumpFn>(rt_.Symbol("touch_sim_pump_enable"));
        sigThread_ = std::thread([this] {
            int sig = 0;
            sigwait(&sigs_, &sig);
            std::lock_guard<std::mutex> g(rs_.lock);
            if (sig != SIGUSR1) rs_.signal = sig;
            rs_.stopRequested = true;
            rs_.cv.notify_all();
        });
        return -1;
    }

    // Open, configure, initialise, download the firmware, logging.
    void BringUp() {
        touchd::Client& c = *client_;
        if (ok_) {
            ok_ = step("KYT_OpenSys", c.OpenSys(&handle_));
            opened_ = ok_;
        }
        if (ok_) {
            uint32_t bitmap = 0;
            ok_ = step("KYT_SetParams", c.SetParams(handle_, packet_, &bitmap));
            if (ok_ && bitmap != 0) {
                std::fprintf(stderr, "touchd: configuration sub-packets refused: bitmap 0x%x\n",
                             bitmap);
            }
        }
        if (ok_) {
            ok_ = step("KYT_Init", c.Init(handle_));
            inited_ = ok_;
        }
        // The gesture engine runs on the instance from its Init to its DeInit.
        if (ok_) {
            ok_ = step("AUE_OpenSys", c.AueOpenSys(handle_, &aue_));
            aueOpened_ = ok_;
        }
        if (ok_) {
            ok_ = step("AUE_Init", c.AueInit(aue_));
            aueInited_ = ok_;
        }
        // The blob use case detects from the first frame on.
        if (ok_ && o_.blob) {
            ok_ = step("AUE_UcInit", c.AueUcInit(aue_, touchd::kAueUcBlob,
                                                 touchd::EngineConfigPacket(), &blobUc_));
            blobMade_ = ok_;
        }
        if (ok_ && o_.blob) {
            ok_ = step("AUE_UcStartDetect", c.AueUcStartDetect(blobUc_));
            blobDetecting_ = ok_;
            if (ok_) blobThread_ = std::thread([this] { BlobLoop(); });
        }
        if (ok_) BringUpStrokes();
        if (ok_) ok_ = step("KYT_DownloadFirmware", c.DownloadFirmware(handle_, board_.Firmware()));
        if (ok_ && !o_.noLogging) ok_ = step("KYT_ToggleLogging", c.ToggleLogging(handle_, true));
        if (ok_ && o_.logMask >= 0) {
            ok_ = step("KYT_SetLogMask", c.SetLogMask(handle_, static_cast<uint32_t>(o_.logMask)));
        }
        if (ok_ && saveLog_ != nullptr) {
            // The metadata packet first: it describes the AFE's power modes.
            std::vector<uint8_t> meta;
            const int r = c.GetConfigProperty(handle_, 8192, &meta);
            logpkt::Summary ms;
            if (r == 0 && logpkt::Summarize(meta.data(), meta.size(), &ms)) {
                Save(meta.data(), ms.length);
            } else {
                std::fprintf(stderr, "touchd: no metadata packet (%d)\n", r);
            }
        }
        // The interface versions, asked as the host daemon asks them: the
        // library's own version command reports what it answered. A
        // library without them still runs; the header shows "?".
        if (ok_) c.GetIntfVersions(&magic_, &items_, &words_);
    }

    // The stroke use case detects double taps and drawn symbols from the
    // first frame on, in active scanning and in touch-to-wake, with its
    // user symbols in the model buffer shared with the host. A library
    // without it still runs, without gesture events, unless --train needs it.
    void BringUpStrokes() {
        touchd::Client& c = *client_;
        const bool needed = !o_.train.empty();
        auto optional = [&](const char* what, int r) {
            if (r == 0) return true;
            if (needed) return step(what, r);
            std::fprintf(stderr, "touchd: %s failed (%d): no gesture events\n", what, r);
            return false;
        };
        strokeMade_ = optional("AUE_UcInit", c.AueUcInit(aue_, touchd::kAueUcStroke,
                                                         touchd::EngineConfigPacket(), &strokeUc_));
        bool go = strokeMade_;
        uint32_t size = 0, count = 0;
        uint64_t model = 0;
        if (go)
            go = optional("AUE_UcGetModelInfo",
                          c.AueUcGetModelInfo(strokeUc_, &size, &count, &model));
        if (go) go = optional("AUE_UcSetModel", c.AueUcSetModel(strokeUc_, count));
        if (go) go = optional("AUE_UcStartDetect", c.AueUcStartDetect(strokeUc_));
        strokeDetecting_ = go;
        if (go) strokeThread_ = std::thread([this] { StrokeLoop(); });
        if (go && needed) trainThread_ = std::thread([this] { TrainLoop(); });
        if (!go && needed) ok_ = false;
    }

    // Gesture events until the stroke use case stops detecting.
    void StrokeLoop() {
        std::vector<uint8_t> ev(touchd::kStrokeEventSize, 0);
        while (client_->AueGetEvent(aue_, touchd::kAueUcStroke, &ev) == 0) {
            WaitForHeader();
            const double rx = std::chrono::duration<double>(Clock::now() - t0_).count();
            const touchd::StrokeEvent e = touchd::DecodeStrokeEvent(ev.data());
            std::string name;
            {
                std::lock_guard<std::mutex> g(trainLock_);
                name = symbolName(e.symbolId, trained_);
            }
            if (!o_.quiet && !o_.cmd) printGestureEvent(e, rx, o_, name);
        }
    }

    // --train: each drawing the engine logged is a sample; the first three
    // train the symbol.
    void TakeSample(const Received& r) {
        if (o_.train.empty() || !r.ev.logInfoPresent || r.bytes == nullptr) return;
        touchd::GestureLog g;
        if (!touchd::DecodeGestureLog(r.bytes, r.ev.logSize, &g)) return;
        if (g.symbolId == touchd::kSymbolDoubleTap || g.strokes.empty()) return;
        std::lock_guard<std::mutex> lk(trainLock_);
        if (samples_.size() >= kTrainingSamples) return;
        samples_.push_back(g.strokes);
        std::fprintf(stderr, "touchd: train %s: sample %zu of %zu\n", o_.train.c_str(),
                     samples_.size(), kTrainingSamples);
        std::fflush(stderr);
        trainCv_.notify_all();
    }

    void TrainLoop() {
        std::vector<touchd::StrokePoints> samples;
        {
            std::unique_lock<std::mutex> lk(trainLock_);
            trainCv_.wait(lk, [&] { return samples_.size() >= kTrainingSamples || trainEnd_; });
            if (samples_.size() < kTrainingSamples) return;
            samples = samples_;
        }
        uint32_t id = 0;
        const int r = client_->AueUcAddSymbol(strokeUc_, touchd::EncodeTrainingData(samples), &id);
        std::lock_guard<std::mutex> lk(trainLock_);
        if (r != 0) {
            std::fprintf(stderr, "touchd: training %s failed (%d)\n", o_.train.c_str(), r);
            trainFailed_ = true;
        } else {
            trained_[id] = o_.train;
            std::fprintf(stderr, "touchd: trained %s as symbol %u\n", o_.train.c_str(), id);
        }
        std::fflush(stderr);
    }

    // Blob events until the use case stops detecting.
    void BlobLoop() {
        std::vector<uint8_t> ev(touchd::kBlobEventSize, 0);
        while (client_->AueGetEvent(aue_, touchd::kAueUcBlob, &ev) == 0) {
            WaitForHeader();
            const double rx = std::chrono::duration<double>(Clock::now() - t0_).count();
            if (!o_.quiet && !o_.cmd) printBlobEvent(touchd::DecodeBlobEvent(ev.data()), rx, o_);
        }
    }

    void StartEvents() {
        // The run's time starts with the scanning, whatever the bring-up took.
        t0_ = Clock::now();
        eventThread_ = std::thread([this] { EventLoop(); });
    }

    void EventLoop() {
        int failures = 0;
        TouchStates states;
        for (;;) {
            Received r;
            const int res = client_->GetTouchEvent(handle_, &r.ev);
            if (res == 3) break;  // the framework is going down
            if (res != 0 && goingDown_.load()) break;
            if (res != 0) {
                // Failures repeat only when something is badly wrong.
                if (++failures > 100) {
                    std::fprintf(stderr, "touchd: KYT_GetTouchEvent keeps failing (%d)\n", res);
                    break;
                }
                continue;
            }
            failures = 0;
            const bool stopEvent = r.ev.frameID == touchd::kStopFrameId;
            if (!stopEvent && o_.frames >= 0) {
                // Frames that were queued before the stop took effect are
                // past the count asked for: drained, not shown.
                std::lock_guard<std::mutex> g(rs_.lock);
                if (rs_.frames >= o_.frames) continue;
            }
            r.rxSeconds = std::chrono::duration<double>(Clock::now() - t0_).count();
            if (r.ev.logInfoPresent) {
                r.bytes =
                    static_cast<const uint8_t*>(zipcall_hooks_host_ptr(r.ev.logAddr, r.ev.logSize));
                r.packet = r.bytes != nullptr && logpkt::Summarize(r.bytes, r.ev.logSize, &r.sum);
            }
            TakeSample(r);
            if (r.packet) {
                Save(r.bytes, r.sum.length);
                // Active packets say nothing new: the last one before the
                // idle entry comes after the framework's notice.
                if (r.sum.kind == logpkt::Summary::kIdle) state_.Set(StateWatch::kIdle);
                if (r.sum.kind == logpkt::Summary::kTouchToWake) {
                    state_.Set(StateWatch::kTouchToWake);
                }
            }
            if (!o_.quiet && !o_.cmd) {
                WaitForHeader();
                printEvent(r, o_, &states);
            }
            if (truthOut_) truthOut_->CatchUp();
            std::lock_guard<std::mutex> g(rs_.lock);
            ++rs_.events;
            if (stopEvent) rs_.sawStopEvent = true;
            rs_.frames += framesOf(r, &rs_);
            if (o_.frames >= 0 && rs_.frames >= o_.frames) rs_.stopRequested = true;
            rs_.cv.notify_all();
            if (stopEvent && stopping_.load()) break;
        }
        std::lock_guard<std::mutex> g(rs_.lock);
        rs_.eventThreadDone = true;
        rs_.cv.notify_all();
    }

    void StartScanning() {
        board_.StartScene();
        sceneStart_ = Clock::now();
        ok_ = step("KYT_Start", client_->Start(handle_));
        started_ = ok_;
        if (ok_) {
            state_.Set(StateWatch::kActive);
            if (pump_ != nullptr) pump_(1);
            if (!o_.cmd) printHeader(*client_, handle_, o_);
        }
        HeaderOut();
    }

    // The header is stdout's first line: the event thread prints nothing
    // before it, however soon the first frame comes.
    void HeaderOut() {
        std::lock_guard<std::mutex> g(rs_.lock);
        rs_.headerOut = true;
        rs_.cv.notify_all();
    }
    // Also orders the reads of t0_ after its setting.
    void WaitForHeader() {
        std::unique_lock<std::mutex> g(rs_.lock);
        rs_.cv.wait(g, [&] { return rs_.headerOut; });
    }

    // A command to the scanning controller: its text on stdout, what came
    // of it on stderr.
    void RunCommand() {
        {
            // The chip is scanning once the first frame is in.
            std::unique_lock<std::mutex> g(rs_.lock);
            rs_.cv.wait_for(g, kFirstFrameWait,
                            [&] { return rs_.frames > 0 || rs_.stopRequested; });
        }
        std::string text;
        const int r =
            client_->SendCommand(handle_, o_.cmdName, o_.cmdArgs, static_cast<uint8_t>(o_.level),
                                 static_cast<uint32_t>(o_.outLen), &cmdResult_, &text);
        if (r != 0) {
            // The shell answers no text for a name it does not know or the
            // level may not run, nor for a failing handler.
            std::fprintf(stderr,
                         "touchd: command %s failed: KYT_SendCommand answered %d with no result "
                         "(unknown to the shell, not open to level %d, or refused; \"touchd cmd "
                         "help --level 255\" lists the commands)\n",
                         o_.cmdName.c_str(), r, o_.level);
            ok_ = false;
            return;
        }
        cmdRan_ = true;
        std::printf("%s", text.c_str());
        if (!text.empty() && text.back() != '\n') std::printf("\n");
        std::fflush(stdout);
        if (cmdResult_ != 0) {
            std::fprintf(stderr, "touchd: command %s failed: result %d\n", o_.cmdName.c_str(),
                         cmdResult_);
        } else {
            std::fprintf(stderr, "touchd: result 0\n");
        }
    }

    // Until a signal, the frames, the seconds, the end of the scene or the
    // event thread's end; touch-to-wake armed on the way when asked. The
    // scene's end and --ttw-after are in the controller's scene time, which
    // falls behind the clock on a slow machine; the scene is over once the
    // host has taken what the controller made of it.
    void WaitForTheEnd() {
        std::unique_lock<std::mutex> g(rs_.lock);
        auto done = [&] {
            return rs_.stopRequested || rs_.eventThreadDone ||
                   (o_.frames >= 0 && rs_.frames >= o_.frames);
        };
        const Clock::time_point until =
            o_.seconds >= 0 ? after(t0_, o_.seconds) : Clock::time_point::max();
        const uint64_t armUs = o_.ttwAfter >= 0 ? static_cast<uint64_t>(o_.ttwAfter * 1e6) : 0;
        bool armed = o_.ttwAfter < 0;
        long eventsAtEnd = -1;
        Clock::time_point endedAt;
        for (;;) {
            if (done()) return;
            const Clock::time_point now = Clock::now();
            if (now >= until) return;
            if (!armed && board_.SceneUs() >= armUs) {
                armed = true;
                g.unlock();
                EnterTouchToWake();
                g.lock();
                continue;
            }
            // A stopped controller scans nothing: its scene time stands
            // still while the scene plays on.
            const bool over =
                board_.SceneOver() ||
                (stoppedCold_ && now >= sceneStart_ + std::chrono::microseconds(board_.LengthUs()));
            if (o_.once && eventsAtEnd < 0 && over) {
                eventsAtEnd = rs_.events;
                endedAt = now;
            }
            // A library that takes nothing more (stopped, or holding back
            // touch-free events) does not keep the run going.
            if (eventsAtEnd >= 0 && (SceneTaken(eventsAtEnd) || now - endedAt >= kCatchUpWait)) {
                sceneOver_ = true;
                return;
            }
            rs_.cv.wait_until(g, std::min(until, now + kScenePoll), done);
        }
    }

    // What the controller scanned up to the scene's end has reached the
    // host: while it scans, an event came in after the end; in
    // touch-to-wake, the library has read what the controller raised;
    // stopped, there is nothing to take.
    bool SceneTaken(long eventsAtEnd) {
        if (!stoppedAt_) return rs_.events > eventsAtEnd;
        if (stoppedCold_) return true;
        return !sim::SimController::instance().irq_asserted();
    }

    // Arms the mask and stops: the library goes to touch-to-wake when the
    // mask is one it acts on.
    bool StopInto(uint32_t mask, bool last) {
        if (pump_ != nullptr) pump_(0);
        if (o_.ttw >= 0) step("KYT_SetTTW", client_->SetTTW(handle_, mask));
        if (last) stopping_.store(true);
        const bool stopped = step("KYT_Stop", client_->Stop(handle_));
        if (stopped) {
            stoppedAt_ = true;
            ReportStoppedState();
        }
        return stopped;
    }

    void EnterTouchToWake() {
        if (!StopInto(static_cast<uint32_t>(o_.ttw), false)) ok_ = false;
    }

    // After a stop the controller's mode says what the library made of it:
    // a touch-to-wake mode, or stopped.
    void ReportStoppedState() {
        int32_t result = 0;
        std::string text;
        const int r = client_->SendCommand(handle_, "getAfeParams", {kAfeModeParam}, kDaemonLevel,
                                           4096, &result, &text);
        const std::string mode = field(text, "afeMode");
        const long m = r == 0 && result == 0 && !mode.empty() ? std::atol(mode.c_str()) : -1;
        stoppedCold_ = (m & kTtwModeBits) == 0 || m <= 0;
        state_.Set(stoppedCold_ ? StateWatch::kStopped : StateWatch::kTouchToWake);
    }

    // Shutdown in the host order; each step runs only if its pair ran.
    void ShutDown() {
        HeaderOut();
        if (started_ && !stoppedAt_) {
            const bool stopped = StopInto(static_cast<uint32_t>(o_.ttw < 0 ? 0 : o_.ttw), true);
            ok_ = stopped && ok_;
            if (stopped) {
                // The stop's own event is queued; let the event thread take
                // it before de-initialising wakes that thread for good.
                std::unique_lock<std::mutex> g(rs_.lock);
                rs_.cv.wait_for(g, kStopEventWait,
                                [&] { return rs_.sawStopEvent || rs_.eventThreadDone; });
            }
        }
        {
            std::lock_guard<std::mutex> lk(trainLock_);
            trainEnd_ = true;
            trainCv_.notify_all();
        }
        if (trainThread_.joinable()) trainThread_.join();
        if (trainFailed_) ok_ = false;
        // A stop wakes the fetch only when it stops the last detecting use
        // case; the de-initialisation always does.
        if (strokeDetecting_)
            ok_ = step("AUE_UcStopDetect", client_->AueUcStopDetect(strokeUc_)) && ok_;
        if (strokeMade_) ok_ = step("AUE_UcDeInit", client_->AueUcDeInit(strokeUc_)) && ok_;
        if (strokeThread_.joinable()) strokeThread_.join();
        // Stopping the detection wakes the blob thread's fetch.
        if (blobDetecting_)
            ok_ = step("AUE_UcStopDetect", client_->AueUcStopDetect(blobUc_)) && ok_;
        if (blobThread_.joinable()) blobThread_.join();
        if (blobMade_) ok_ = step("AUE_UcDeInit", client_->AueUcDeInit(blobUc_)) && ok_;
        if (aueInited_) ok_ = step("AUE_DeInit", client_->AueDeInit(aue_)) && ok_;
        if (aueOpened_) ok_ = step("AUE_CloseSys", client_->AueCloseSys(aue_)) && ok_;
        bool deinited = true;
        if (inited_) {
            goingDown_.store(true);
            deinited = step("KYT_DeInit", client_->DeInit(handle_));
            ok_ = deinited && ok_;
        }
        if (!deinited && eventThread_.joinable()) {
            // The event thread stays blocked inside the library: the library
            // cannot be closed or unloaded under it.
            std::fprintf(stderr, "touchd: event thread still blocked; exiting without close\n");
            std::fflush(stdout);
            std::fflush(stderr);
            std::_Exit(1);
        }
        if (eventThread_.joinable()) eventThread_.join();
        if (opened_) ok_ = step("KYT_CloseSys", client_->CloseSys(handle_)) && ok_;
        if (remote_ != 0) ok_ = step("close", rt_.Close(remote_)) && ok_;
        dak_hook_log_set_listener(nullptr, nullptr);
        rt_.Unload();
        pthread_kill(sigThread_.native_handle(), SIGUSR1);
        sigThread_.join();
        board_.StopClock();
    }

    int Finish() {
        if (truthOut_ && !truthOut_->Close()) ok_ = false;
        if (saveLog_ != nullptr && std::fclose(saveLog_) != 0 && saveOk_) {
            std::fprintf(stderr, "touchd: writing %s failed: %s\n", o_.saveLog.c_str(),
                         std::strerror(errno));
            saveOk_ = false;
        }
        saveLog_ = nullptr;
        ok_ = ok_ && saveOk_;
        std::fprintf(stderr, "touchd: %ld frames, %ld events%s\n", rs_.frames, rs_.events,
                     rs_.signal != 0 ? " (interrupted)"
                     : sceneOver_    ? " (the scene played once)"
                                     : "");
        if (!ok_) return 1;
        return cmdRan_ && cmdResult_ != 0 ? 3 : 0;
    }

    using PumpFn = void (*)(int);
    // AFE parameter 11 is the controller's mode; its touch-to-wake values
    // have bit 5 or 6 set.
    static constexpr int32_t kAfeModeParam = 11;
    static constexpr long kTtwModeBits = 0x60;

    const Options& o_;
    Board board_;
    std::vector<uint8_t> packet_;
    FILE* saveLog_ = nullptr;
    bool saveOk_ = true;
    std::unique_ptr<TruthWriter> truthOut_;
    sigset_t sigs_;
    std::thread sigThread_;
    StateWatch state_;
    Clock::time_point t0_;
    zipcall::Runtime rt_;
    zipcall::RemoteHandle remote_ = 0;
    std::unique_ptr<touchd::Client> client_;
    PumpFn pump_ = nullptr;
    uint32_t handle_ = 0;
    uint16_t magic_ = 0, items_ = 0;
    std::vector<uint32_t> words_;
    bool ok_ = false;
    bool opened_ = false, inited_ = false, started_ = false, stoppedAt_ = false;
    uint32_t aue_ = 0;
    bool aueOpened_ = false, aueInited_ = false;
    uint32_t blobUc_ = 0;
    bool blobMade_ = false, blobDetecting_ = false;
    std::thread blobThread_;
    uint32_t strokeUc_ = 0;
    bool strokeMade_ = false, strokeDetecting_ = false;
    std::thread strokeThread_, trainThread_;
    static constexpr size_t kTrainingSamples = 3;
    std::mutex trainLock_;
    std::condition_variable trainCv_;
    std::vector<touchd::StrokePoints> samples_;
    std::map<uint32_t, std::string> trained_;
    bool trainEnd_ = false, trainFailed_ = false;
    bool sceneOver_ = false;    // --once ended the run
    bool stoppedCold_ = false;  // stopped without touch-to-wake
    Clock::time_point sceneStart_;
    int32_t cmdResult_ = 0;
    bool cmdRan_ = false;
    RunState rs_;
    std::thread eventThread_;
    // Set before the last stop: its event is the last this run takes, so
    // the event thread ends with it rather than calling into a library
    // being de-initialised.
    std::atomic<bool> stopping_{false};
    // Set before the de-initialisation: a call that then finds the
    // framework down ends the event thread instead of counting as a failure.
    std::atomic<bool> goingDown_{false};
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
    Daemon d(o);
    return d.Run();
}
