// The demo AFE configuration (see afecfg.h).
#include "afecfg/afecfg.h"

namespace afecfg {

using cfgpkt::Entry;

namespace {

// Marks a slot with no line behind it. It sits outside the usable line numbers, so a map can hold
// 0 as a real line; code that scans a map or the button list has to skip it before using a value.
constexpr uint8_t kNoChannel = 0xFF;

// Elements carry ID 0 and are told apart by position alone, so the order of the vector is the
// order of the lines or fields it describes. The sibling helpers differ just in the element type
// they write, which is why a signed list must not go through this one.
Entry U16Array(uint32_t id, const std::vector<uint16_t>& v) {
    std::vector<Entry> el;
    for (uint16_t x : v) el.push_back(Entry::U16(0, x));
    return Entry::Array(id, std::move(el));
}

Entry F32Array(uint32_t id, const std::vector<float>& v) {
    std::vector<Entry> el;
    for (float x : v) el.push_back(Entry::Float(0, x));
    return Entry::Array(id, std::move(el));
}

Entry I16Array(uint32_t id, const std::vector<int16_t>& v) {
    std::vector<Entry> el;
    for (int16_t x : v) el.push_back(Entry::I16(0, x));
    return Entry::Array(id, std::move(el));
}

Entry U8Array(uint32_t id, const std::vector<uint8_t>& v) {
    std::vector<Entry> el;
    for (uint8_t x : v) el.push_back(Entry::U8(0, x));
    return Entry::Array(id, std::move(el));
}

// Line i of n used lines maps to sensor row/column i; the rest of the
// array says "no line", so nothing is left at a zero that means row 0.
std::vector<uint8_t> ChannelMap(size_t size, uint16_t used) {
    // The fill comes first and the loop then overwrites the used slots. With size 64 and used 16,
    // slots 0 to 15 hold 0 to 15 and slots 16 to 63 keep 0xFF. A count above the size is cut at
    // the size.
    std::vector<uint8_t> m(size, kNoChannel);
    for (uint16_t i = 0; i < used && i < size; ++i) m[i] = static_cast<uint8_t>(i);
    return m;
}

std::vector<Entry> Versions(uint32_t major, uint32_t minor) {
    return {Entry::U32(0x0, major), Entry::U32(0x1, minor)};
}

// One self-capacitance electrode set of an operating point, by its entry IDs.
void ScElectrode(std::vector<Entry>& e, uint16_t rx, uint32_t gain, uint32_t offset, uint32_t txph,
                 uint32_t corph, uint32_t amp, uint32_t offph, uint32_t coarse, uint32_t fine,
                 uint32_t calib, uint32_t shift) {
    // Gains and offsets need one element per RX line, while the phase and amplitude lists below
    // have a fixed length whatever the panel.
    e.push_back(U16Array(gain, std::vector<uint16_t>(rx, 8)));
    e.push_back(U16Array(offset, std::vector<uint16_t>(rx, 16)));
    e.push_back(I16Array(txph, {4, 4, 4, 4, 4}));
    e.push_back(I16Array(corph, {32, 32, 32, 32}));
    e.push_back(I16Array(amp, {128, 128, 0, 0}));
    e.push_back(I16Array(offph, {0, 8, 0, 0}));
    e.push_back(Entry::U8(coarse, 3));
    e.push_back(U8Array(fine, std::vector<uint8_t>(rx, 8)));
    e.push_back(I16Array(calib, std::vector<int16_t>(rx, 0)));
    e.push_back(Entry::U8(shift, 0));
}

// RX lines the panel wires (its columns and its buttons): the gains and
// offsets of each operating point cover them all.
uint16_t RxLines(const DemoPanel& p) {
    // Kept in a wider type than the result, so that adding one to a line number cannot wrap during
    // the comparisons.
    unsigned n = p.rx_count;
    const std::vector<uint8_t> map = RxMapping(p);
    // In the map it is the slot index that counts, not the value stored there. Ten columns flipped
    // over 32 lines fill slots 22 to 31, so the result is 32, although only ten lines carry a
    // column.
    for (size_t i = 0; i < map.size(); ++i)
        if (map[i] != kNoChannel && i + 1 > n) n = static_cast<unsigned>(i + 1);
    for (uint8_t b : p.button_rx)
        if (b != kNoChannel && b + 1u > n) n = b + 1u;
    return static_cast<uint16_t>(n);
}

// Brings a list to exactly n slots: a short one is filled up with "no line", a long one loses its
// tail.
std::vector<uint8_t> Padded(const std::vector<uint8_t>& v, size_t n) {
    std::vector<uint8_t> out(n, kNoChannel);
    for (size_t i = 0; i < v.size() && i < n; ++i) out[i] = v[i];
    return out;
}

// The buttons' own TX line, after the rows (none without buttons).
std::vector<uint8_t> ButtonTx(const DemoPanel& p) {
    if (p.button_rx.empty()) return {};
    return {static_cast<uint8_t>(p.tx_count)};
}

// Works on its own copy, so the panel's list is left alone. Missing values become 0 and surplus
// ones are dropped.
std::vector<float> Resized(std::vector<float> v, size_t n) {
    v.resize(n, 0.0f);
    return v;
}

// Builds one element of the operating point array in TscSubPacket. Points of one panel differ in
// the mutual scan frequency alone; the rest is constant or follows from the number of RX lines.
Entry OpMode(const DemoPanel& p, uint16_t freq) {
    std::vector<Entry> e;
    e.push_back(Entry::U16(0x31000, 0));  // noise mode 0
    // Mutual scan.
    e.push_back(Entry::U16(0x30108, freq));
    e.push_back(Entry::U16(0x30109, 16));
    e.push_back(Entry::U16(0x30300, 2));
    e.push_back(U16Array(0x30400, std::vector<uint16_t>(RxLines(p), 8)));
    e.push_back(U16Array(0x30401, std::vector<uint16_t>(RxLines(p), 16)));
    e.push_back(I16Array(0x30500, {4, 4, 4, 4, 4}));
    e.push_back(I16Array(0x30501, {32, 32, 32, 32}));
    e.push_back(I16Array(0x30502, {0, 0, 0, 0}));
    e.push_back(I16Array(0x30600, {128, 128, 0, 0}));
    e.push_back(I16Array(0x30601, {0, 8, 0, 0}));
    e.push_back(Entry::I16(0x30602, 0));
    e.push_back(Entry::I16(0x30701, 80));  // idle
    e.push_back(Entry::I16(0x30702, -80));
    e.push_back(Entry::I16(0x30703, 100));  // gesture
    e.push_back(Entry::I16(0x30704, -100));
    e.push_back(Entry::I16(0x30705, 60));  // partial scan
    e.push_back(Entry::I16(0x30706, -60));
    // Self-capacitance scan: set up for every point, so it must be usable
    // (a frequency in range and a cycle count of at least 8).
    e.push_back(Entry::U16(0x40106, 500));
    e.push_back(Entry::U16(0x40107, 16));
    e.push_back(Entry::U16(0x40300, 2));
    // The entry IDs go in by position and share one integer type, so two swapped arguments would
    // still compile and file a list under the wrong ID.
    ScElectrode(e, RxLines(p), 0x40400, 0x40401, 0x40405, 0x40406, 0x40500, 0x40501, 0x40800,
                0x40801, 0x40802, 0x40803);
    e.push_back(Entry::U8(0x40108, 1));
    e.push_back(Entry::U8(0x40109, 1));
    e.push_back(Entry::I16(0x40700, 50));  // idle
    e.push_back(Entry::I16(0x40701, -50));
    return Entry::Map(0, std::move(e));
}

// The four field IDs follow directly on field_base, in the order function, direction, pull, drive.
// A base of 0x21000 gives 0x21001 to 0x21004.
Entry PinMap(uint32_t id, uint32_t field_base, uint8_t function, uint8_t direction, uint8_t pull,
             uint8_t drive) {
    return Entry::Map(id,
                      {Entry::U8(field_base + 1, function), Entry::U8(field_base + 2, direction),
                       Entry::U8(field_base + 3, pull), Entry::U8(field_base + 4, drive)});
}

// Pin group g of the platform record: GPIO number, Active and Suspend set-ups.
Entry PinGroup(unsigned g, uint32_t gpio, uint8_t function, uint8_t direction, uint8_t pull,
               uint8_t drive) {
    // Group numbers start at 0 but these bases start one step up. Group 2 gets the field bases
    // 0x23000 and 0x33000, the set-up maps 0x92000 and 0x92001, the GPIO field 0x10002 and the
    // group map 0xA0002.
    const uint32_t active = 0x20000 + (g + 1) * 0x1000;
    const uint32_t suspend = 0x30000 + (g + 1) * 0x1000;
    return Entry::Map(0xA0000 + g,
                      {Entry::U32(0x10000 + g, gpio),
                       PinMap(0x90000 + g * 0x1000, active, function, direction, pull, drive),
                       // Suspended: plain input, pulled down, weakest drive.
                       PinMap(0x90001 + g * 0x1000, suspend, 0, 0, 1, 2)});
}

// What the production test programs and judges: the sensor's own mutual
// operating point (the first demo point) and the drive goldens and
// tolerances measured on a healthy simulated panel.
void ProductionTestEntries(std::vector<Entry>& e, const DemoPanel& p) {
    const uint16_t rx = RxLines(p);
    // A panel without operating points has no first frequency to read, so a fixed one stands in.
    e.push_back(Entry::U16(0x30000, p.op_point_freqs.empty() ? 1000 : p.op_point_freqs[0]));
    e.push_back(Entry::U16(0x30001, 16));
    e.push_back(Entry::U16(0x30002, 2));
    e.push_back(U16Array(0x30003, std::vector<uint16_t>(rx, 8)));
    e.push_back(U16Array(0x30004, std::vector<uint16_t>(rx, 16)));
    e.push_back(I16Array(0x30005, {4, 4, 4, 4, 4}));
    e.push_back(I16Array(0x30006, {32, 32, 32, 32}));
    e.push_back(I16Array(0x30007, {32, 32, 32, 32}));
    e.push_back(I16Array(0x30008, {128, 128, 0, 0}));
    e.push_back(I16Array(0x30009, {0, 8, 0, 0}));
    // One value per crossing of a row and a column: 16 rows and 10 columns make 160. The per-pixel
    // golden and tolerance arrays below are all brought to this length.
    const size_t pixels = size_t{p.tx_count} * p.rx_count;
    std::vector<float> golden = p.drive_golden;
    // A golden of the wrong length is cut or filled with zeros without any complaint, so after a
    // change of panel size it has to be replaced along with the counts.
    golden.resize(pixels, 0.0f);
    e.push_back(F32Array(0x40018, golden));
    e.push_back(F32Array(0x40019, std::vector<float>(pixels, p.drive_tolerance)));
    // Mask and enable flag go in together or not at all; the flag has no effect on a panel whose
    // mask is empty.
    if (!p.os_ignore.empty()) {
        e.push_back(U8Array(0x40028, p.os_ignore));
        e.push_back(Entry::Bool(0x40027, p.os_ignore_enable ? 1 : 0));
    }
    // A panel with no sense golden of its own is judged against its drive golden, but still with
    // the separate sense tolerance.
    std::vector<float> sense = p.sense_golden.empty() ? p.drive_golden : p.sense_golden;
    sense.resize(pixels, 0.0f);
    e.push_back(F32Array(0x4001a, sense));
    e.push_back(F32Array(0x4001b, std::vector<float>(pixels, p.sense_tolerance)));
    e.push_back(Entry::I16(0x4000d, p.pixel_min_baseline));
    e.push_back(Entry::I16(0x4000e, p.pixel_max_baseline));
    e.push_back(Entry::I16(0x4000f, p.pixel_baseline_delta));
    // Unlike the sense golden, this one has no fallback: an empty list turns into zeros for every
    // pixel.
    std::vector<float> blocks = p.pixel_golden;
    blocks.resize(pixels, 0.0f);
    e.push_back(F32Array(0x40016, blocks));
    e.push_back(I16Array(0x40017, std::vector<int16_t>(pixels, p.pixel_variation)));
    // Only the mask depends on being present here. Its enable flag, 0x40037, is written by
    // SensorSubPacket in any case.
    if (!p.pixel_ignore.empty()) e.push_back(U8Array(0x40038, p.pixel_ignore));
    // Button arrays have four elements however many buttons there are, matching the limit in
    // WithButtons. If a golden list holds two values, the last two elements are 0, while the
    // tolerances fill all four.
    if (!p.button_rx.empty()) {
        e.push_back(F32Array(0x40060, Resized(p.drive_golden_0D, 4)));
        e.push_back(F32Array(0x40061, std::vector<float>(4, p.drive_tolerance_0D)));
        e.push_back(F32Array(0x40062, Resized(p.sense_golden_0D, 4)));
        e.push_back(F32Array(0x40063, std::vector<float>(4, p.sense_tolerance_0D)));
        e.push_back(F32Array(0x4005e, Resized(p.pixel_golden_0D, 4)));
        e.push_back(F32Array(0x4005f, std::vector<float>(4, p.pixel_tolerance_0D)));
    }
}

}  // namespace

// Collects the sensor's entries into one list: identity and line maps, then buttons, then the
// limits every panel gets, and last the production test entries if the panel asks for them.
cfgpkt::SubPacket SensorSubPacket(const DemoPanel& p) {
    std::vector<Entry> e = Versions(1, 0);
    e.push_back(Entry::U16(0x10000, 0x0001));  // vendor
    e.push_back(Entry::U16(0x10001, 0x0020));  // panel
    e.push_back(Entry::U16(0x10002, 0x0003));  // display
    e.push_back(Entry::U16(0x10003, p.controller_id));
    e.push_back(Entry::U16(0x10004, p.tx_count));
    e.push_back(Entry::U16(0x10005, p.rx_count));
    e.push_back(Entry::U16(0x10006, 0));  // no split routing
    // The TX map has 64 slots and the RX map 32. The TX map covers the rows only; the buttons' TX
    // line is listed separately under 0x50003.
    e.push_back(U8Array(0x10007, ChannelMap(64, p.tx_count)));
    e.push_back(U8Array(0x10008, RxMapping(p)));
    e.push_back(Entry::U16(0x10009, 0));
    e.push_back(Entry::U16(0x101d1, 0));
    e.push_back(Entry::U16(0x1000a, p.selfcap_rx_pulses));
    e.push_back(Entry::U16(0x1000b, p.bscan_pulses));
    e.push_back(Entry::U16(0x1000c, p.scan_delay));
    e.push_back(Entry::U16(0x1000e, 100));
    // These totals include the button lines: 16 rows and 10 columns with three buttons give 17 and
    // 13. They count lines, whereas RxLines finds the highest one, so the two differ on a flipped
    // panel.
    e.push_back(Entry::U16(0x1000f, static_cast<uint16_t>(p.tx_count + ButtonTx(p).size())));
    e.push_back(Entry::U16(0x10010, static_cast<uint16_t>(p.rx_count + p.button_rx.size())));
    e.push_back(U8Array(0x10011, {0, 1, 2, 3}));
    e.push_back(Entry::Bool(0x10012, 0));
    // Buttons on RX lines of their own (one row's worth of data each), no
    // semi-in-cell scanning, no recovery classes.
    e.push_back(Entry::U16(0x50000, static_cast<uint16_t>(p.button_rx.size())));
    // Has to agree with ButtonTx, which yields one line as soon as there is a button and none
    // otherwise.
    e.push_back(Entry::U16(0x50002, p.button_rx.empty() ? 0 : 1));
    e.push_back(U8Array(0x50003, Padded(ButtonTx(p), 4)));
    e.push_back(U8Array(0x50004, Padded(p.button_rx, 4)));
    e.push_back(Entry::Bool(0x50005, p.button_rx.empty() ? 0 : 1));
    e.push_back(Entry::Bool(0x50006, p.button_rx.empty() ? 0 : 1));
    e.push_back(Entry::Bool(0x50007, 0));
    e.push_back(Entry::Bool(0x5000c, 0));
    e.push_back(Entry::U32(0x5000d, 0));
    e.push_back(Entry::Bool(0x40037, p.pixel_ignore_enable ? 1 : 0));
    // Production-test limits used by the inspection commands.
    e.push_back(Entry::U16(0x40000, 3));
    e.push_back(Entry::U16(0x40001, 5000));
    e.push_back(Entry::I16(0x40003, 500));
    e.push_back(Entry::I16(0x40004, 3000));
    e.push_back(Entry::U16(0x40010, 20));
    e.push_back(Entry::U16(0x40011, 60));
    // The limits above are present even when this is off; what goes missing is the test's own scan
    // set-up, goldens and tolerances.
    if (p.production_test) ProductionTestEntries(e, p);
    return cfgpkt::SubPacket(kSubSensor, std::move(e));
}

// A mapping set on the panel wins over the straight one, and either way the result has 32 slots.
// The sensor record and RxLines both read it from here, so the written map and the length of the
// gain arrays stay in step.
std::vector<uint8_t> RxMapping(const DemoPanel& p) {
    return p.rx_mapping.empty() ? ChannelMap(32, p.rx_count) : Padded(p.rx_mapping, 32);
}

// Places up to four buttons on the RX lines right after the columns, so rx_count must be final
// before the call: raising it later would let columns run onto the button lines. The panel is
// passed by value and the caller's stays as it was.
DemoPanel WithButtons(DemoPanel p, unsigned n) {
    // Makes a repeated call replace the earlier buttons instead of adding to them.
    p.button_rx.clear();
    for (unsigned j = 0; j < n && j < 4; ++j)
        p.button_rx.push_back(static_cast<uint8_t>(p.rx_count + j));
    // The goldens are worked out after the lines are set, because the whole panel is handed over
    // and should already describe its new buttons.
    p.drive_golden_0D = ButtonDriveGolden(p);
    p.sense_golden_0D = ButtonSenseGolden(p);
    p.pixel_golden_0D = ButtonPixelGolden(p);
    return p;
}

// Column 0 goes to the last slot and later columns count downwards. With rx_max 12 and ten
// columns, slot 11 holds column 0, slot 2 holds column 9, and slots 0 and 1 stay unused. An rx_max
// of 0 leaves the mapping empty, which RxMapping reads as the straight one.
DemoPanel RxFlipped(DemoPanel p, unsigned rx_max) {
    p.rx_mapping.assign(rx_max, kNoChannel);
    for (unsigned c = 0; c < p.rx_count && c < rx_max; ++c)
        p.rx_mapping[rx_max - 1 - c] = static_cast<uint8_t>(c);
    return p;
}

DemoPanel Zrk21sDemoPanel() {
    DemoPanel p;
    p.tx_count = 16;
    p.rx_count = 10;
    p.selfcap_rx_pulses = 0;
    p.controller_id = 0x00B3;
    p.idle_mode = 2;
    p.production_test = true;
    // Laid out for the row and column counts set above; the two belong together.
    p.drive_golden = Zrk21sDriveGolden();
    // Healthy baselines lie near 800 with a spread near 110; the cross
    // differences of healthy blocks stay below 200.
    p.pixel_min_baseline = 600;
    p.pixel_max_baseline = 1000;
    p.pixel_baseline_delta = 200;
    p.pixel_variation = 300;
    return p;
}

DemoPanel Zrk20sDemoPanel() {
    // Starts from the other demo panel, so whatever is not overwritten here, such as the idle mode
    // and the pixel limits, is shared. A change there reaches this panel too.
    DemoPanel p = Zrk21sDemoPanel();
    p.tx_count = 18;
    p.rx_count = 12;
    p.controller_id = 0x00B2;
    p.production_test = true;
    // Must be replaced along with the counts. This panel has 18 x 12 = 216 pixels; the inherited
    // golden would be stretched with zeros and its rows would no longer line up with 12 columns.
    p.drive_golden = Zrk20sDriveGolden();
    return p;
}

cfgpkt::SubPacket TscSubPacket(const DemoPanel& p) {
    std::vector<Entry> e = Versions(p.tsc_major, 0);
    e.push_back(Entry::U16(0x10000, 0));  // active: host-driven mutual scan
    e.push_back(Entry::U16(0x10010, 0));
    e.push_back(Entry::U16(0x10001, p.idle_mode));
    e.push_back(Entry::U16(0x10002, 0));
    e.push_back(Entry::U16(0x10003, 0));
    e.push_back(Entry::U16(0x10004, p.idle_ttw_debug_mask));
    // One operating class for noise mode 0, none for noise mode 1: without a
    // class the driver cannot pick scan rates.
    e.push_back(Entry::Array(
        0x11000,
        {Entry::Map(0, {Entry::U16(0x11001, 1),
                        Entry::Array(0x11002, {Entry::Map(0, {Entry::U16(0x11003, 15000),
                                                              Entry::U16(0x11004, p.frame_rate),
                                                              Entry::U16(0x11005, p.frame_rate),
                                                              Entry::Bool(0x11006, 0)})})}),
         Entry::Map(0, {Entry::U16(0x11001, 0)})}));
    e.push_back(Entry::U16(0x10005, p.idle_frame_rate));
    e.push_back(Entry::U16(0x10006, 60));
    e.push_back(Entry::U16(0x10007, 30));
    e.push_back(Entry::U16(0x10008, 1));
    e.push_back(Entry::U16(0x10009, 1));
    e.push_back(Entry::U16(0x1000a, 0));
    e.push_back(Entry::U16(0x20000, 4));  // frequency search
    e.push_back(Entry::U16(0x20001, 16));
    e.push_back(Entry::U32(0x20002, 0));
    // Mutual scan.
    e.push_back(Entry::U16(0x30100, 0));
    e.push_back(Entry::U16(0x30101, 16));
    e.push_back(Entry::U16(0x30102, 0x100));
    e.push_back(Entry::U16(0x30103, 1500));
    e.push_back(Entry::U16(0x30104, 2500));
    e.push_back(Entry::U16(0x30105, 0));
    // Each ID here stands for a pair, the ID itself and the next one. The pairs are not evenly
    // spaced, which is why they are listed: 0x30205 lies between two of them and is written on its
    // own below.
    for (uint32_t id : {0x30200u, 0x30203u, 0x30206u, 0x30208u}) {
        e.push_back(Entry::U16(id, 1000));
        e.push_back(Entry::U16(id + 1, 2));
    }
    e.push_back(Entry::U16(0x30205, 0x0800));  // idle detect threshold
    e.push_back(Entry::U16(0x30106, 5));
    e.push_back(Entry::U16(0x30107, 0));
    e.push_back(Entry::U16(0x3020b, 1000));
    e.push_back(Entry::U16(0x3020c, 2));
    // Self-capacitance scan.
    e.push_back(Entry::U16(0x40100, 0));
    e.push_back(Entry::U16(0x40101, 16));
    e.push_back(Entry::U16(0x40102, 0x100));
    e.push_back(Entry::U16(0x40103, 1500));
    e.push_back(Entry::U16(0x40104, 2500));
    e.push_back(Entry::U8(0x40105, 0));
    for (uint32_t id : {0x40200u, 0x40202u, 0x40205u, 0x40207u}) {
        e.push_back(Entry::U16(id, 2000));
        e.push_back(Entry::U16(id + 1, 2));
    }
    // One map per frequency, in the order of the panel's list. The position matters, since the
    // production test entries take the first frequency as the sensor's own.
    std::vector<Entry> ops;
    for (uint16_t f : p.op_point_freqs) ops.push_back(OpMode(p, f));
    e.push_back(Entry::Array(0x100, std::move(ops)));
    return cfgpkt::SubPacket(kSubTsc, std::move(e));
}

// Reads nothing from the panel, so the result is the same for all of them.
cfgpkt::SubPacket PreClassifierSubPacket(const DemoPanel&) {
    std::vector<Entry> e = Versions(1, 0);
    e.push_back(Entry::U16(0x50000, 1));
    // The position in the list is the offset of the entry ID: the sixth value, 500, lands in
    // 0x10005. The next loop carries on at 0x10006, so adding a value here means moving that start
    // as well as the loop bound.
    const uint16_t dt[] = {300, 100, 64, 256, 20, 500};
    for (uint32_t i = 0; i < 6; ++i) e.push_back(Entry::U16(0x10000 + i, dt[i]));
    for (uint32_t i = 0; i < 4; ++i) e.push_back(Entry::U16(0x10006 + i, 0));
    const uint16_t strk[] = {4, 200, 500, 0, 0, 300, 0, 0, 2000, 0, 0};
    for (uint32_t i = 0; i < 11; ++i) e.push_back(Entry::U16(0x20000 + i, strk[i]));
    e.push_back(Entry::I16(0x30000, 0));
    // Starts at 1 because 0x30000 has just been written, as a signed entry, while these four are
    // unsigned.
    for (uint32_t i = 1; i <= 4; ++i) e.push_back(Entry::U16(0x30000 + i, 0));
    e.push_back(Entry::U16(0x40000, 0));
    return cfgpkt::SubPacket(kSubPreClassifier, std::move(e));
}

cfgpkt::SubPacket PlatformSubPacket(const DemoPanel& p) {
    std::vector<Entry> e = Versions(p.platform_major, 0);
    // The first argument fixes the IDs of the group, so these calls must keep their numbers even
    // if they are reordered. After the GPIO come function, direction, pull and drive.
    e.push_back(PinGroup(0, p.irq_gpio, 0, 0, 3, 2));    // interrupt: input, pull-up
    e.push_back(PinGroup(1, p.reset_gpio, 0, 1, 0, 8));  // reset: output
    e.push_back(PinGroup(2, 20, 1, 1, 0, 8));            // MOSI
    e.push_back(PinGroup(3, 21, 1, 0, 0, 8));            // MISO
    e.push_back(PinGroup(4, 22, 1, 1, 0, 8));            // CS
    e.push_back(PinGroup(5, 23, 1, 1, 0, 8));            // CLK
    e.push_back(Entry::U32(0x40000, 2));                 // interrupt trigger
    // SPI: mode 0, 8-bit words without packing so bytes pass unchanged,
    // chip select active low, 1 to 8 MHz.
    const uint32_t spi[16] = {0, 0, 0, 0, 1000000, 8000000, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0};
    // The index is again the ID offset: the two clock limits go to 0x50004 and 0x50005, and the
    // word size of 8 to 0x5000a.
    for (uint32_t i = 0; i < 16; ++i) e.push_back(Entry::U32(0x50000 + i, spi[i]));
    e.push_back(Entry::U32(0x50010, 0));
    e.push_back(Entry::U32(0x60000, p.spi_device));
    std::vector<Entry> rails;
    // A rail's number is its position in the panel's list, so reordering the names renumbers the
    // rails.
    for (size_t i = 0; i < p.rails.size(); ++i)
        rails.push_back(Entry::Map(
            0, {Entry::U8(0x71001, static_cast<uint8_t>(i)), Entry::String(0x71002, p.rails[i])}));
    e.push_back(Entry::Array(0x71000, std::move(rails)));
    std::vector<Entry> bitbang;
    for (uint32_t line = 0; line < 4; ++line)
        bitbang.push_back(
            Entry::Map(0x96000 + line, {Entry::U8(0x7001 + (line + 2) * 0x10000, 0),
                                        Entry::U8(0x7002 + (line + 2) * 0x10000, 0)}));
    e.push_back(Entry::Map(0xA0006, std::move(bitbang)));
    return cfgpkt::SubPacket(kSubPlatform, std::move(e));
}

// All four records are built from the same panel, which keeps line counts and operating points
// consistent between them. Mixing records of two panels would lose that.
std::vector<cfgpkt::SubPacket> DemoSubPackets(const DemoPanel& p) {
    return {SensorSubPacket(p), TscSubPacket(p), PreClassifierSubPacket(p), PlatformSubPacket(p)};
}

// Gives the bytes of the entries alone. The sub-packet's ID is not passed on, so the caller has to
// keep track of which record the bytes belong to.
cfgpkt::Bytes Payload(const cfgpkt::SubPacket& sub) {
    return cfgpkt::EntryBytes(sub.entries);
}

}  // namespace afecfg
