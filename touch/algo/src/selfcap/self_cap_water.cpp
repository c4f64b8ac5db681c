// Self-capacitance water handling: a mutual sample larger than what the
// self-capacitance rise of its line or column accounts for is suspect, and a
// pixel that stays suspect becomes water. Also the common-mode filters of the
// self-cap profiles, the bezel-touch start and the per-touch water check.
#define TOUCH_LOG_TAG ""

#include "algo/self_cap_water.h"

#include <string.h>

#include "algo/display_filter.h"
#include "algo/image_utils.h"
#include "algo/self_cap.h"
#include "common/touch_log.h"

namespace {

// Sorts touches from water with a signed map that lives across frames: a negative entry counts
// suspect scans of its pixel, a positive one is the hold time left, and zero is dry. Detection
// updates the map and leaves the axis peaks in file-level variables, which the bezel start and the
// per-touch check read later. Rejection subtracts the ignored level from the profiles in place, so
// it has to follow detection, which allows for that level itself. The reset clears this state and,
// given a configuration, derives the scales and line groups used by detection and the Tx filter.
constexpr uint16_t kNoPosition = 0xFFFF;
constexpr int kMaxLines = VREX_MAX_TX_LINES;
constexpr int16_t kMaxHold = INT16_MAX;  // the water map holds int16
constexpr int kBoxLimit = 8;             // lines a wet touch may span
constexpr int kThinBox = 2;
constexpr int kSolidVolume = 9999;
constexpr int kBezelWindow = 2;

// Peaks of the filtered profiles from the last detection call that got past its guards; a call
// that returns early leaves the older values for the later checks.
int16_t txPeakVal, rxPeakVal;
// Peak lines of the last detection. prevRxPos has a meaning only while prevTxPos differs from
// kNoPosition.
uint16_t prevTxPos = kNoPosition, prevRxPos;
uint16_t txScaleQ4 = 16, rxScaleQ4 = 16;
bool waterDetectedInCore;
uint16_t txSelfCapGroupB[kMaxLines];
uint16_t txSelfCapGroupC[kMaxLines];

inline int pos(int v) {
    return v > 0 ? v : 0;
}

// In 64 bits: a small configured peak gives scales up to 65535, which with
// full-scale profiles passes 32 bits.
int64_t sum_with_neighbors(const int16_t* p, int i, int limit, int scale) {
    int64_t s;
    // An end line has only one neighbour, so its two samples count twice; an inner line sums three
    // samples. Negative samples count as 0, so they cannot cancel a neighbour's rise.
    if (limit < 2)
        s = 2 * pos(p[0]);
    else if (i == 0)
        s = 2 * (pos(p[0]) + pos(p[1]));
    else if (i == limit - 1)
        s = 2 * (pos(p[i - 1]) + pos(p[i]));
    else
        s = pos(p[i - 1]) + pos(p[i]) + pos(p[i + 1]);
    // The scale is Q4, so 16 leaves the sum as it is. Samples 10, 20, 30 with a scale of 24 give
    // 60 * 24 >> 4 = 90 for the middle line.
    return (s * scale) >> 4;
}

bool adjacent_to_large_signal(const int16_t* p, int index, int limit,
                              const vrex_config_selfcap_proc_type& s) {
    const int signal = static_cast<int16_t>(s.touch_signal);
    const int skirt = static_cast<int16_t>(s.touch_skirt);
    // With a signal level of 100 and a skirt of 40, a line at 120 passes alone, a line at 50
    // passes only beside one above 100, and a line at 40 fails whatever its neighbours hold.
    if (p[index] > signal) return true;
    if (p[index] <= skirt) return false;
    return (index > 0 && p[index - 1] > signal) || (index + 1 < limit && p[index + 1] > signal);
}

void waterNeighbor(int16_t* dst, int16_t src) {
    // A held positive value spreads to any smaller entry, but a negative count spreads only to an
    // entry that is already negative: -3 replaces -1 and leaves 0 alone. A dry pixel therefore
    // cannot start a count from its neighbour.
    if (src > 0 && src > *dst)
        *dst = src;
    else if (src < 0 && *dst < 0 && src < *dst)
        *dst = src;
}

void updateIgnored(int16_t* signal, int16_t* ignored, int count) {
    for (int i = 0; i < count; ++i) {
        // Samples at or below zero leave both arrays as they are, so a dip does not pull the
        // ignored level down to it.
        if (signal[i] <= 0) continue;
        // The ignored level can only fall here. Signal 50 over ignored 30 leaves 20 and keeps 30;
        // signal 20 under ignored 30 becomes 0 and lowers the level to 20.
        if (signal[i] > ignored[i]) {
            signal[i] = static_cast<int16_t>(signal[i] - ignored[i]);
        } else {
            ignored[i] = signal[i];
            signal[i] = 0;
        }
    }
}

void selectiveCopy(int16_t* d, const int16_t* s, int len) {
    for (int i = 0; i < len; ++i) d[i] = s[i] > 0 ? s[i] : 0;
}

int clampi(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Self-cap counts to mutual counts in Q4; a negative target or one far above
// the axis peak saturates instead of wrapping into another scale.
uint16_t scale_q4(int target, uint16_t peak) {
    // A peak of 0 means no division and a scale of one. Otherwise a target of 800 over a peak of
    // 400 gives 32, which doubles the self-cap counts.
    if (peak == 0) return 16;
    return static_cast<uint16_t>(clampi(target * 16 / peak, 0, UINT16_MAX));
}

// The end of a bezel touch, per axis: the ignored level is re-seeded from
// the profile once the peak stops falling.
void end_bezel_axis(int32_t* history, int16_t peak, int16_t* ignored, const int16_t* profile,
                    int len, int32_t bit) {
    // While the peak still falls, history follows it down; the first peak at or above the stored
    // one clears this axis's bit. The level is seeded with the positive part of the unsubtracted
    // profile, so what remains on the lines is ignored from then on.
    if (*history <= peak) {
        if (ignored != nullptr && profile != nullptr) selectiveCopy(ignored, profile, len);
        bezelTouch &= ~bit;
    } else {
        *history = peak;
    }
}

}  // namespace

void vrex_water_reset(const vrex_config_type* config) {
    touch_runtime_type& tr = touch_runtime;
    if (tr.waterMap != nullptr) memset(tr.waterMap, 0, size_t{tr.PixelNum} * sizeof(int16_t));
    if (sc_images.selfcap_Tx_fastBaseline != nullptr)
        memset(sc_images.selfcap_Tx_fastBaseline, 0, size_t{tr.Row} * sizeof(int16_t));
    if (sc_images.selfcap_Rx_fastBaseline != nullptr)
        memset(sc_images.selfcap_Rx_fastBaseline, 0, size_t{tr.Col} * sizeof(int16_t));
    prevTxPos = kNoPosition;
    waterDetectedInCore = false;
    // Without a configuration only the runtime state is cleared; the scales and the line groups
    // keep their previous values.
    if (config == nullptr) return;
    const vrex_config_selfcap_proc_type& s = config->selfcapProc;
    const int target = config->imageNormalizationOpPt[0].targetPeak;
    txScaleQ4 = scale_q4(target, s.Tx_Peak);
    rxScaleQ4 = scale_q4(target, s.Rx_Peak);
    // The lines outside group A split into the upper and lower half; both
    // lists are cleared whole so that a shorter panel leaves no old entries.
    memset(txSelfCapGroupB, 0, sizeof(txSelfCapGroupB));
    memset(txSelfCapGroupC, 0, sizeof(txSelfCapGroupC));
    const int lines = clampi(config->lcd.numTxLine, 0, kMaxLines);
    int cursor = 0, nb = 0, nc = 0;
    for (int i = 0; i < lines; ++i) {
        // The cursor moves on only at a match, so group A has to be listed in ascending order.
        // With 8 lines and group A of 1 and 5, group B becomes 0, 2, 3 and group C becomes 4, 6,
        // 7.
        if (cursor < kMaxLines && i == config->lcd.txSelfCapGroupA[cursor]) {
            ++cursor;
        } else if (i < config->lcd.numTxLine / 2) {
            txSelfCapGroupB[nb++] = static_cast<uint16_t>(i);
        } else {
            txSelfCapGroupC[nc++] = static_cast<uint16_t>(i);
        }
    }
}

void vrex_self_cap_median_filterRx(const vrex_config_type* config,
                                   signal_conditioning_output_type* SC_out) {
    if (config == nullptr || SC_out == nullptr || SC_out->rxSelfCap == nullptr ||
        !config->selfcapProc.RxSelfCapProcEnabled)
        return;
    // Windows wider than a sample saturate to the widest the filter takes
    // instead of wrapping into an empty one.
    const auto& w = config->displayFilter.median.rxSelfCap;
    median_filter_1d(SC_out->rxSelfCap, touch_runtime.Col,
                     static_cast<int16_t>(clampi(-int{w.lowerThreshold}, INT16_MIN, INT16_MAX)),
                     static_cast<int16_t>(clampi(w.upperThreshold, INT16_MIN, INT16_MAX)));
}

void vrex_self_cap_median_filterTx(const vrex_config_type* config,
                                   signal_conditioning_output_type* SC_out, const int16_t* image,
                                   int16_t* scratch) {
    if (config == nullptr || SC_out == nullptr || SC_out->txSelfCap == nullptr ||
        image == nullptr || scratch == nullptr || !config->selfcapProc.TxSelfCapProcEnabled)
        return;
    const int rows = touch_runtime.Row, cols = touch_runtime.Col;
    // The group lists hold kMaxLines entries, so a larger panel is left unfiltered.
    if (rows > kMaxLines) return;
    // Line maxima, then the minima right after all Row of them: with more
    // lines than columns an offset of Col would overlap the maxima. Signal
    // conditioning sizes its scratch for the 2 x Row values.
    for (int r = 0; r < rows; ++r)
        Find_Max_Min(image + r * cols, static_cast<uint32_t>(cols), &scratch[r], &scratch[rows + r],
                     nullptr, nullptr);
    const int t = config->displayFilter.median.selfTxThreshold;
    const auto lo = static_cast<int16_t>(clampi(-t, INT16_MIN, INT16_MAX));
    const auto hi = static_cast<int16_t>(clampi(t, INT16_MIN, INT16_MAX));
    const uint16_t count = static_cast<uint16_t>(rows);
    // Each group is filtered in a pass of its own, with the same window and the same line extremes
    // in scratch.
    const uint16_t* lists[] = {config->lcd.txSelfCapGroupA, txSelfCapGroupB, txSelfCapGroupC};
    for (const uint16_t* list : lists)
        median_filter_1d_selected(SC_out->txSelfCap, count, lo, hi, list, scratch);
}

vrex_water_result_type vrex_self_cap_water_detection(const vrex_config_type* config,
                                                     signal_conditioning_output_type* SC_out,
                                                     int16_t* image, uint16_t msec_per_frame_Q,
                                                     uint16_t upHystWater_msQ, uint32_t fingers) {
    touch_runtime_type& tr = touch_runtime;
    if (config == nullptr || SC_out == nullptr || image == nullptr)
        return VREX_WATER_RESULT_UNDETECTED;
    const vrex_config_selfcap_proc_type& s = config->selfcapProc;
    const vrex_config_water_detection_type& w = config->waterDetection;
    // While no water is flagged, more than two fingers or a palm event block detection; once it is
    // flagged they no longer do. An early return also skips the ageing of the map, so held pixels
    // keep their time.
    if (!s.RxSelfCapProcEnabled || SC_out->txSelfCap == nullptr || SC_out->rxSelfCap == nullptr ||
        !s.TxSelfCapProcEnabled || !s.water_rejection_enable ||
        static_cast<uint8_t>(tr.Noise_Category) >= w.noiseLevel ||
        (fingers > 2 && tr.water_flag == NO_WATER) ||
        (fingers <= 2 && tr.water_flag == NO_WATER && tr.palm_state == EVENT))
        return VREX_WATER_RESULT_UNDETECTED;
    const int rows = tr.Row, cols = tr.Col;
    if (rows > kMaxLines || cols > VREX_MAX_RX_LINES || tr.waterMap == nullptr)
        return VREX_WATER_RESULT_UNDETECTED;
    const int16_t* tx = SC_out->txSelfCap;
    const int16_t* rx = SC_out->rxSelfCap;
    const int16_t* txFast = SC_out->txSelfFastBaseline;
    const int16_t* rxFast = SC_out->rxSelfFastBaseline;
    if (txFast == nullptr || rxFast == nullptr || SC_out->txSelfFiltered == nullptr ||
        SC_out->rxSelfFiltered == nullptr)
        return VREX_WATER_RESULT_UNDETECTED;
    // The filtered profiles are made from the profile and its ignored level, so the peaks below
    // show what rose above that level.
    image_subtract(SC_out->txSelfFiltered, tx, txFast, static_cast<uint32_t>(rows));
    image_subtract(SC_out->rxSelfFiltered, rx, rxFast, static_cast<uint32_t>(cols));
    uint32_t txPos = 0, rxPos = 0;
    txPeakVal = Find_Max_Pos(SC_out->txSelfFiltered, static_cast<uint32_t>(rows), &txPos);
    rxPeakVal = Find_Max_Pos(SC_out->rxSelfFiltered, static_cast<uint32_t>(cols), &rxPos);

    // The bezel touch goes on while both axes keep at least three quarters of their bezel level,
    // for example 75 of 100. Once either drops below, both axes are checked for their end.
    if (s.bezel_touch_detection_enable && bezelTouch != 0 &&
        !(txPeakVal >= ((3 * bezelLevelTx) >> 2) && rxPeakVal >= ((3 * bezelLevelRx) >> 2))) {
        // Re-seeding writes the same array that txFast points to, so the pixel loop of this frame
        // already works with the new level.
        end_bezel_axis(&txHistory, txPeakVal, SC_out->txSelfFastBaseline, tx, rows, 1);
        end_bezel_axis(&rxHistory, rxPeakVal, SC_out->rxSelfFastBaseline, rx, cols, 2);
    }
    // During a bezel touch the peak position stays at the stored one, so the window around it does
    // not wander. After a reset there is no stored position and the fresh one is used.
    if (s.bezel_touch_detection_enable && bezelTouch != 0 && prevTxPos != kNoPosition) {
        txPos = prevTxPos;
        rxPos = prevRxPos;
    }
    prevTxPos = static_cast<uint16_t>(txPos);
    prevRxPos = static_cast<uint16_t>(rxPos);

    // Take over the flag left by the previous frame before clearing it; it decides below whether
    // inner pixels may become water.
    waterDetectedInCore = tr.potential_water_flag;
    tr.potential_water_flag = false;
    bool possibleTouch = false;
    int16_t* map = tr.waterMap;
    const int P = rows * cols;
    // Saturate first: a hold time above the int16 range would turn negative in the map and be read
    // as a suspect count.
    const int16_t hold = upHystWater_msQ > static_cast<uint16_t>(kMaxHold)
                             ? kMaxHold
                             : static_cast<int16_t>(upHystWater_msQ);
    const int debounce = w.pixelOfInterestLocationDebounce;
    // New marks need at least one sample this negative somewhere in the image. Without it the scan
    // is skipped and counts stay, but held pixels still age below.
    if (Find_Min(image, static_cast<uint32_t>(P)) <= w.neighbourMinNegThd) {
        const int txLo = clampi(static_cast<int>(txPos) - kBezelWindow, 0, rows - 1);
        const int txHi = clampi(static_cast<int>(txPos) + kBezelWindow, 0, rows - 1);
        const int rxLo = clampi(static_cast<int>(rxPos) - kBezelWindow, 0, cols - 1);
        const int rxHi = clampi(static_cast<int>(rxPos) + kBezelWindow, 0, cols - 1);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                const int i = r * cols + c;
                const int p = image[i];
                int16_t& M = map[i];
                const int64_t Stx = sum_with_neighbors(tx, r, rows, txScaleQ4);
                const int64_t Srx = sum_with_neighbors(rx, c, cols, rxScaleQ4);
                const int b = self_cap_bezel_filter(r, c, image, w.pixelOfInterest_MaxPosThd);
                const int d = p - b;
                // A clearly negative pixel is not judged itself but takes over the state of its
                // four neighbours. The ones above and to the left were already updated in this
                // scan, the other two still hold the earlier state.
                if (p < w.neighbourMinNegThd) {
                    if (r > 0) waterNeighbor(&M, map[i - cols]);
                    if (r + 1 < rows) waterNeighbor(&M, map[i + cols]);
                    if (c > 0) waterNeighbor(&M, map[i - 1]);
                    if (c + 1 < cols) waterNeighbor(&M, map[i + 1]);
                    continue;
                }
                // The ignored level is scaled like the profile and taken off. With a profile sum
                // of 300 and an ignored sum of 100, a sample of 250 exceeds the remaining 200 and
                // is unexplained; one failing axis is enough.
                const int64_t Ftx = sum_with_neighbors(txFast, r, rows, txScaleQ4);
                const int64_t Frx = sum_with_neighbors(rxFast, c, cols, rxScaleQ4);
                const bool unexplained = p > Stx - Ftx || p > Srx - Frx;
                // Both axes have to show a touch here. The profiles are tested with the ignored
                // level still in them.
                const bool backed = adjacent_to_large_signal(tx, r, rows, s) &&
                                    adjacent_to_large_signal(rx, c, cols, s);
                // During a bezel touch every pixel judged here that lies more than kBezelWindow
                // lines from the peak is suspect, whatever its size; a peak at row 10 spares rows
                // 8 to 12.
                const bool outsideBezel =
                    bezelTouch != 0 && (r < txLo || r > txHi || c < rxLo || c > rxHi);
                const bool suspect =
                    (d > w.pixelOfInterest_MinPosThd && !backed && unexplained) || outsideBezel;
                if (suspect) {
                    tr.potential_water_flag = true;
                    // With a debounce of 3, the scans giving -1, -2 and -3 stop here and the
                    // fourth, at -4, goes on. A pixel that is already held skips the count.
                    if (M <= 0) {
                        M = static_cast<int16_t>(M - 1);
                        if (M >= -debounce) continue;
                    }
                    const bool border = r == 0 || c == 0 || r == rows - 1 || c == cols - 1;
                    // Water starts at the border of the panel; an inner pixel is held only if the
                    // previous frame had raised the potential flag. Other inner pixels keep their
                    // negative count. A held pixel gets its full time again.
                    if (border || waterDetectedInCore) M = hold;
                } else if (d > w.pixelOfInterest_MaxPosThd && !unexplained) {
                    // An explained strong sample marks a real touch and stops the ageing of the
                    // whole map for this frame.
                    possibleTouch = true;
                } else if (M < 0) {
                    // A pixel that is neither suspect nor a clear touch loses its count; a
                    // positive hold is left to run out by time.
                    M = 0;
                }
            }
        }
    }
    vrex_water_result_type flag = VREX_WATER_RESULT_UNDETECTED;
    for (int i = 0; i < P; ++i) {
        int16_t& M = map[i];
        if (M <= 0) continue;
        // The flag is still undetected only at the first held pixel, so the log gets one line per
        // frame.
        if (flag == VREX_WATER_RESULT_UNDETECTED)
            TLOG(TOUCH_LOG_MED, "Old water detected at %d, %d strength %d\n", i % cols, i / cols,
                 image[i]);
        // A hold of 500 with a frame time of 16 drops to 484; a rest no larger than the frame time
        // becomes 0. The pixel still counts as water on the frame in which it runs out.
        if (!possibleTouch)
            M = M > msec_per_frame_Q ? static_cast<int16_t>(M - msec_per_frame_Q) : 0;
        flag = VREX_WATER_RESULT_DETECTED;
        tr.potential_water_flag = true;
    }
    return flag;
}

void vrex_self_cap_water_rejection(int16_t* image, signal_conditioning_output_type* SC_out,
                                   const vrex_config_selfcap_proc_type* selfcap) {
    touch_runtime_type& tr = touch_runtime;
    if (image == nullptr || SC_out == nullptr || selfcap == nullptr ||
        !selfcap->RxSelfCapProcEnabled || SC_out->txSelfCap == nullptr ||
        SC_out->rxSelfCap == nullptr || !selfcap->TxSelfCapProcEnabled ||
        !selfcap->water_rejection_enable)
        return;
    const int rows = tr.Row, cols = tr.Col;
    if (rows > kMaxLines || cols > VREX_MAX_RX_LINES) return;
    // This test needs the profiles before the ignored level is taken off at the end of the
    // function, because the subtraction can push a line below the touch levels.
    if (tr.water_flag != NO_WATER) {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                int16_t& v = image[r * cols + c];
                if (v < 0 || !adjacent_to_large_signal(SC_out->rxSelfCap, c, cols, *selfcap) ||
                    !adjacent_to_large_signal(SC_out->txSelfCap, r, rows, *selfcap))
                    v = 0;
            }
    }
    // Counts every nonzero entry, pending negative counts as well as held pixels; a null map gives
    // 0.
    int wet = 0;
    for (int i = 0; tr.waterMap != nullptr && i < rows * cols; ++i)
        if (tr.waterMap[i] != 0) ++wet;
    tr.waterPixelCount = static_cast<int16_t>(wet);
    if (SC_out->txSelfFastBaseline != nullptr)
        updateIgnored(SC_out->txSelfCap, SC_out->txSelfFastBaseline, rows);
    if (SC_out->rxSelfFastBaseline != nullptr)
        updateIgnored(SC_out->rxSelfCap, SC_out->rxSelfFastBaseline, cols);
}

void detectBezelTouchStart(int thd, int axisMask, int* axisMax, int* bezelLevel, int touches) {
    if (axisMax == nullptr || bezelLevel == nullptr) return;
    const int peak = axisMask == 1 ? txPeakVal : rxPeakVal;
    // A maximum of -1 means no tracking yet; the first peak above the threshold starts it and can
    // never be a bezel touch itself.
    if (*axisMax == -1 && peak >= 0 && peak > thd) {
        *axisMax = peak;
        return;
    }
    if (*axisMax <= thd) return;
    // Without touches, a jump to more than three times the tracked maximum starts the bezel touch.
    // Otherwise the maximum moves an eighth of the way: 80 with a peak of 160 becomes (160 + 560)
    // >> 3 = 90.
    if (touches == 0 && peak > 3 * *axisMax) {
        bezelTouch |= axisMask;
        *bezelLevel = peak;
        return;
    }
    *axisMax = (peak + 7 * *axisMax) >> 3;
}

int vrex_self_cap_water_touch_detection(const VREX_TOUCH_ELEM* t,
                                        const signal_conditioning_output_type* SC_out,
                                        const vrex_config_selfcap_proc_type* selfcap,
                                        int touchNum) {
    const touch_runtime_type& tr = touch_runtime;
    if (t == nullptr || SC_out == nullptr || selfcap == nullptr) return 0;
    int eRx = selfcap->Rx_Eng_Thd, eTx = selfcap->Tx_Eng_Thd;
    if (tr.water_flag != NO_WATER) {
        // An energy threshold of 800 applies in full to a single wet touch, as 400 to each of
        // several, and as 100 in the glove modes without water. Dry touches in other modes return
        // 0, which means accepted.
        if (touchNum > 1) {
            eRx >>= 1;
            eTx >>= 1;
        }
    } else {
        if (tr.touch_mode != GLOVE_MODE && tr.touch_mode != POSSIBLE_GLOVE_MODE) return 0;
        eRx >>= 3;
        eTx >>= 3;
    }
    if (!selfcap->TxSelfCapProcEnabled || !selfcap->RxSelfCapProcEnabled ||
        SC_out->txSelfCap == nullptr || SC_out->rxSelfCap == nullptr ||
        !selfcap->water_rejection_enable)
        return 0;
    const int rows = tr.Row, cols = tr.Col;
    if (rows <= 0 || cols <= 0) return 0;
    // The clamped box is only for indexing the map and the profiles; the sizes below use the
    // reported coordinates.
    const int minX = clampi(t->minX, 0, cols - 1), maxX = clampi(t->maxX, 0, cols - 1);
    const int minY = clampi(t->minY, 0, rows - 1), maxY = clampi(t->maxY, 0, rows - 1);
    const int sizeX = t->maxX - t->minX, sizeY = t->maxY - t->minY;
    int reject = 0;
    const int16_t* map = tr.waterMap;
    if (tr.potential_water_flag) {
        // The size is the difference of the end lines, so columns 3 to 11 pass with 8 and columns
        // 3 to 12 are rejected at once, without the other reason bits.
        if (sizeX > kBoxLimit) return REASON_SIZEX;
        if (sizeY > kBoxLimit) return REASON_SIZEY;
        // A touch with more volume than kSolidVolume skips the border checks but still has to pass
        // the axis tests.
        if (t->volAtMax8Lvl <= kSolidVolume && map != nullptr) {
            // The range check lets the border tests ask for the second line even on a panel that
            // has only one.
            auto wet = [&](int r, int c) {
                return r >= 0 && r < rows && c >= 0 && c < cols && map[r * cols + c] > 0;
            };
            auto lines_touch = [&](int c0, int c1) {
                for (int r = minY; r <= maxY; ++r)
                    if (wet(r, c0) || wet(r, c1)) return true;
                return false;
            };
            auto cols_touch = [&](int r0, int r1) {
                for (int c = minX; c <= maxX; ++c)
                    if (wet(r0, c) || wet(r1, c)) return true;
                return false;
            };
            // The outer two lines count as the border, so with 20 columns a box reaching column 18
            // is tested. Only held pixels within the rows of the box make it wet.
            if (t->maxX >= cols - 2) {
                if (sizeY <= kThinBox) reject |= REASON_EDGEY;
                if (lines_touch(cols - 1, cols - 2)) reject |= REASON_EDGEX;
            }
            if (t->minX <= 1) {
                if (sizeY <= kThinBox) reject |= REASON_EDGEY;
                if (lines_touch(0, 1)) reject |= REASON_EDGEX;
            }
            if (t->maxY >= rows - 2) {
                if (sizeX <= kThinBox) reject |= REASON_EDGEY;
                if (cols_touch(rows - 1, rows - 2)) reject |= REASON_EDGEY;
            }
            if (t->minY <= 1) {
                if (sizeX <= kThinBox) reject |= REASON_EDGEY;
                if (cols_touch(0, 1)) reject |= REASON_EDGEY;
            }
        }
    }
    // The touch needs one line above half of the axis peak and enough summed profile over its box.
    // A peak of 300 asks for a line above 150, and the two failures set separate bits.
    auto axis_test = [&](const int16_t* profile, int lo, int hi, int peak, int energyThd,
                         int peakBit, int energyBit) {
        int32_t energy = 0;
        bool above = false;
        for (int i = lo; i <= hi; ++i) {
            energy += profile[i];
            if (profile[i] > (peak >> 1)) above = true;
        }
        if (!above) reject |= peakBit;
        if (energy < energyThd) reject |= energyBit;
    };
    // X runs over the columns and so uses the Rx profile; Y runs over the rows and uses Tx.
    axis_test(SC_out->rxSelfCap, minX, maxX, rxPeakVal, eRx, REASON_PEAK_RX, REASON_ENERGY_RX);
    axis_test(SC_out->txSelfCap, minY, maxY, txPeakVal, eTx, REASON_PEAK_TX, REASON_ENERGY_TX);
    return reject;
}
