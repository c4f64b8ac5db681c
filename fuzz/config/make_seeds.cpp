// Writes the seeds of config_fuzz into a directory: the built-in packet of
// each simulated controller, and that packet with values consumers trip over
// in the rows they size, index, loop, shift, convert or divide with.
//
//   config_fuzz_seeds DIR
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "afecfg/afecfg.h"
#include "packet_edit.h"
#include "touch_client.h"

namespace {

// One edit of a packet. The value is raw bits: SetValue stores its low bytes, as many as the row
// is wide, so 0xFFFF fills a two-byte row and a float row needs its IEEE bit pattern.
struct Set {
    const char* row;
    uint32_t value;
};

// The name doubles as the output file name, so it has to be unique in kSeeds or a later seed
// overwrites an earlier one.
struct Seed {
    const char* name;
    uint8_t controller;  // 0 ZRK20H, 1 ZRK21S, 2 ZRK20S
    std::vector<Set> sets;
};

constexpr uint32_t kIntMin = 0x80000000u, kIntMax = 0x7FFFFFFFu;
constexpr uint32_t kFltMax = 0x7F7FFFFFu, kNaN = 0x7FC00000u, kTiny = 0x0DA24260u;

const Seed kSeeds[] = {
    {"zrk20h", 0, {}},
    {"zrk21s", 1, {}},
    {"zrk20s", 2, {}},
    {"zrk20h-report-offset-max",
     0,
     {{"lcd.touchReportOffsetEnabled", 1},
      {"lcd.touchReportOffsetX", kIntMax},
      {"lcd.touchReportOffsetY", kIntMax}}},
    {"zrk21s-report-offset-min", 1, {{"lcd.touchReportOffsetX", kIntMin}}},
    {"zrk20h-drumming-min", 0, {{"debounce.drummingThresholdUm", kIntMin}}},
    {"zrk20s-drumming-max-tiny-pitch",
     2,
     {{"debounce.drummingThresholdUm", kIntMax}, {"lcd.pixelPitchRxUm", kTiny}}},
    {"zrk20h-selfcap-offset-fltmax",
     0,
     {{"selfcapProc.TxSelfCapProcEnabled", 1},
      {"selfcapProc.RxSelfCapProcEnabled", 1},
      {"lcd.sensorToPixelSpaceOffsetRxUm", kFltMax},
      {"lcd.sensorToPixelSpaceOffsetTxUm", kFltMax}}},
    {"zrk21s-selfcap-offset-nan",
     1,
     {{"selfcapProc.TxSelfCapProcEnabled", 1},
      {"selfcapProc.RxSelfCapProcEnabled", 1},
      {"lcd.sensorToPixelSpaceOffsetRxUm", kNaN}}},
    {"zrk20h-one-rx-line-tx-selfcap",
     0,
     {{"selfcapProc.TxSelfCapProcEnabled", 1},
      {"selfcapProc.water_rejection_enable", 1},
      {"info.selfcap_tx_pulses", 1},
      {"info.rx_count", 1}}},
    {"zrk20h-selfcap-rx-pulses", 0, {{"info.selfcap_rx_pulses", 0xFFFF}}},
    {"zrk21s-selfcap-tx-pulses", 1, {{"info.selfcap_tx_pulses", 16}}},
    {"zrk20s-selfcap-rx-pulses", 2, {{"info.selfcap_rx_pulses", 0x80}}},
    {"zrk20h-idle-selfcap-pulses", 0, {{"scan.selfcp_rx_idle_scan_pulses", 0xFFFF}}},
};

// The cases have to agree with the fuzz target's choice of board, which takes the first input byte
// modulo 3; otherwise a seed pairs one controller with another's packet.
std::vector<uint8_t> PacketOf(uint8_t controller) {
    switch (controller) {
        case 1:
            return touchd::DefaultConfigPacket(afecfg::Zrk21sDemoPanel());
        case 2:
            return touchd::DefaultConfigPacket(afecfg::Zrk20sDemoPanel());
        default:
            return touchd::DefaultConfigPacket();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    for (const Seed& s : kSeeds) {
        // The two header bytes that kInputHeader counts: the controller, then a log mask of 0,
        // with which the target sends no mask.
        std::vector<uint8_t> in = {s.controller, 0};
        const std::vector<uint8_t> packet = PacketOf(s.controller);
        in.insert(in.end(), packet.begin(), packet.end());
        for (const Set& set : s.sets) {
            const cfgfuzz::Row* row = cfgfuzz::RowNamed(set.row);
            // An unknown row name ends the run with 1 instead of leaving a seed without its edit.
            // Seeds written before it stay in the directory.
            if (row == nullptr) {
                fprintf(stderr, "%s: no row %s\n", s.name, set.row);
                return 1;
            }
            // SetValue edits in place and cannot grow the vector, so room is lent first: a row the
            // packet lacks adds 8 header bytes plus its value. The resize to n below drops what
            // was not used; an overwrite returns the old size.
            const size_t size = in.size();
            in.resize(size + 64);
            const size_t n = cfgfuzz::SetValue(in.data(), size, in.size(), *row, set.value);
            if (n == 0) {
                fprintf(stderr, "%s: cannot set %s\n", s.name, set.row);
                return 1;
            }
            in.resize(n);
        }
        const std::string path = std::string(argv[1]) + "/" + s.name;
        FILE* f = fopen(path.c_str(), "wb");
        // The result of fclose counts too, since buffered bytes may reach the disk only then.
        if (f == nullptr || fwrite(in.data(), 1, in.size(), f) != in.size() || fclose(f) != 0) {
            fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
