// Interrupt handler and driver events (see zrk_irq.h).
//
// One handler call is a run of passes while the interrupt line stays low;
// each pass reads the status register, decides what happened, reads the frame
// and its companions into the context's frame record and acknowledges the
// status. Nothing is handed to the framework here: the outcome is recorded as
// event bits that zrk_process_spi_events turns into one result.
//
// mutex_command is taken at the start of a handler call and released on each
// of its ways out (handed from pass to pass), so it stays a plain Enter/Leave.
#define TOUCH_LOG_TAG "[HAL] : "

#include "hal/zrk_irq.h"

#include <string.h>

#include "common/kyt_debug_trace.h"
#include "common/touch_log.h"
#include "touchplat/touch_platform.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_chip.h"

namespace {

constexpr uint8_t kTraceFile = 3;
constexpr uint32_t kIrqTimer = 0;
constexpr uint32_t kUsPerSecond = 1000000u;
constexpr u8 kLineUnknown = 0xFF;  // line level not read (or the read failed)
constexpr u8 kLineAsserted = 0;
constexpr uint16_t kFrameWords = ZRK_FRAME_SIZE_BYTES / 2;

zrk_test_frame_handler_fn g_test_handler = nullptr;
MM_HANDLE g_test_signal_q = nullptr;

// The tracer formats the text with the id; nothing is sent while no tracer
// listens.
void ztrc(const char* text, u32 id) {
    if (touch_ztrc_listening()) touch_ztrc_send_data(text, id);
}

// A read into one of the context's buffers, never beyond `cap` words; a
// request of 0 words reads nothing and succeeds.
int read_words(u16 addr, void* dst, size_t words, size_t cap) {
    if (words == 0) return 0;
    if (dst == nullptr || words > cap || words > 0xFFFF) return RET_TS_PLATFORM_EOTHER;
    return chip->access.chip.read(addr, static_cast<u16*>(dst), static_cast<u16>(words));
}

int write_clear(const u16 clear[2]) {
    u16 words[2] = {clear[0], clear[1]};
    return chip->access.chip.write(pAfeCtx->irq_param.status.address, words, 2);
}

// The state of one handler call.
struct Run {
    sAfeContext* ctx;
    unsigned seq = 0;
    u16 status = 0;
    u16 clear[2] = {0xFFFF, 0};
    bool cleared = true;
    int ret = AFE_INCOMPLETE_FRAME_OUTPUT;
    bool read_frame = true;
    bool read_baseline = false;
    bool read_shared_memory = false;
    bool fetch_gesture = false;
    bool feed_lost = false;
    u16 data_address = 0;
    bool used_special_spi_mode = false;
    u16 ttw_response = 0;
    u8 irq_state = kLineUnknown;
    bool testing = false;
    bool prepared = false;        // this pass prepared a frame record
    bool replace_logged = false;  // the replacement the next pass makes is logged
};

enum class Decode { Frame, NoFrame, Failed, Dropped };

enum class PassEnd { Continue, Leave, Return };

void raise(sAfeContext* ctx, u32 bits) {
    ctx->spi_event_code |= bits;
}

// Buffer choice. Reading the newest takes the buffer written last and
// acknowledges both; reading the oldest takes the other one and
// acknowledges only it. false when neither buffer is ready.
bool choose_buffer(Run& run, bool newest, u16* ready_bits) {
    const irq_param& p = run.ctx->irq_param;
    const u16 both = static_cast<u16>(p.status.ready_a | p.status.ready_b);
    const bool last_a = (run.status & p.status.last_buf_a) != 0;
    bool take_a;
    if (both != 0 && (run.status & both) == both) {
        take_a = newest ? last_a : !last_a;
        *ready_bits = newest ? both : (take_a ? p.status.ready_a : p.status.ready_b);
    } else if (p.status.ready_a != 0 && (run.status & p.status.ready_a)) {
        take_a = true;
        *ready_bits = p.status.ready_a;
    } else if (p.status.ready_b != 0 && (run.status & p.status.ready_b)) {
        take_a = false;
        *ready_bits = p.status.ready_b;
    } else {
        TLOG(TOUCH_LOG_ERR, "%s: IRQ: frame ready not detected, unexpected status 0x%04X",
             "select_buffer", static_cast<unsigned>(run.status));
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return false;
    }
    run.data_address = take_a ? p.data.buffer_a : p.data.buffer_b;
    return true;
}

// Idle exit on the microcontroller's report: host interrupts back on.
int restore_host_interrupts(Run& run) {
    const irq_param& p = run.ctx->irq_param;
    u16 interrupt_enable = p.interrupt.active;
    if (chip->access.chip.enable_crc_err_int != nullptr)
        chip->access.chip.enable_crc_err_int(&interrupt_enable);
    return chip->access.write_word(p.interrupt.address, interrupt_enable);
}

int exit_idle() {
    return chip->scan.exit_idle != nullptr ? chip->scan.exit_idle(false) : -1;
}

void stop_logging() {
    if (chip->mcu.mcu_logging_enabled && chip->mcu.stop_mcu_logging != nullptr)
        chip->mcu.stop_mcu_logging();
}

void mcu_logging_report(Run& run, u16 value) {
    sAfeContext* ctx = run.ctx;
    zrk_logging_params& lp = ctx->logging_params;
    const irq_param& p = ctx->irq_param;
    lp.bIdleTTWLogging = true;
    lp.bNoFrametoLog = true;
    run.read_frame = false;
    if (value & 0x10) {
        run.data_address = p.data.buffer_a;
        lp.bNoFrametoLog = false;
        run.read_frame = true;
    } else if (value & 0x20) {
        run.data_address = p.data.buffer_b;
        lp.bNoFrametoLog = false;
        run.read_frame = true;
    }
    if (value & 0x01) {
        if (value & 0x40) {
            run.read_baseline = true;
            ctx->UpdateBaseline = 1;
        }
        if (value & 0x80) lp.bHybridFrameAvailabletoLog = true;
    } else if (value & 0x02) {
        if (value & 0x40) {
            run.read_frame = true;
            ctx->UpdateBaseline = 1;
        }
        if (value & 0x80) lp.bHybridFrameAvailabletoLog = true;
    } else if (value & 0x04) {
        lp.bHybridFrameAvailabletoLog = true;
        lp.bTTWActiveFrameAvailabletoLog = true;
        if (value & 0x08) {
            lp.bLogGestureperFrame = true;
            run.read_frame = true;
        }
    }
    if (value & 0x100) run.read_shared_memory = true;
}

// The microcontroller raised its interrupt: its report decides the reads.
Decode mcu_report(Run& run) {
    sAfeContext* ctx = run.ctx;
    const irq_param& p = ctx->irq_param;
    ztrc("KYT_TTW_IRQ: ENTER; ID : %d", ctx->frame_id);
    u16 value = 0;
    int r = chip->access.chip.read(p.mcu_status.address, &value, 1);
    ctx->is_in_special_spi_mode = false;
    r |= chip->mcu.parse_status != nullptr
             ? chip->mcu.parse_status(&ctx->AUEInfo.AUEDataType, value)
             : -1;
    const u16 type = ctx->AUEInfo.AUEDataType;
    if (type != ZRK_MCU_LOGGING)
        TLOG(TOUCH_LOG_MED, "%s: B_KORD_INTERRUPT detected", "parse_mcu_stat");
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "%s: KORD: unrecognized value [%#x] => %#x (was expecting %#x)",
             "parse_mcu_stat", static_cast<unsigned>(p.mcu_status.address),
             static_cast<unsigned>(value), static_cast<unsigned>(p.mcu_status.idle_response));
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        raise(ctx, SPI_EVENT_INVALID_IRQ_STATUS);
        return Decode::Failed;
    }
    run.clear[0] = p.status.mcu;
    run.ret = 0;
    Decode d = Decode::Frame;
    switch (type) {
        case ZRK_MCU_IDLE_EXIT_FRAME: {
            ctx->UpdateBaseline = 1;
            stop_logging();
            const int e = exit_idle();
            if (e == 0) {
                const u16 rate = chip->scan.active_scan_rate;
                ctx->scan_interval =
                    rate != 0 ? static_cast<u16>(kUsPerSecond / rate) : ctx->int_time;
            }
            u16 bits = 0;
            if (choose_buffer(run, false, &bits))
                run.clear[0] = static_cast<u16>(bits | p.status.lna_saturation | p.status.mcu);
            else
                d = Decode::NoFrame;
            run.ret = e | restore_host_interrupts(run);
            run.read_baseline = true;
            break;
        }
        case ZRK_MCU_EARLY_WAKEUP: {
            ctx->UpdateBaseline = 1;
            stop_logging();
            run.read_baseline = true;
            ctx->is_in_special_spi_mode = true;
            run.read_frame = false;
            const int e = exit_idle();
            run.ret = e | restore_host_interrupts(run);
            break;
        }
        case ZRK_MCU_WATCHDOG:
            ctx->UpdateBaseline = 0;
            TLOG(TOUCH_LOG_MED, "%s: MCU_WATCHDOG_TIMEOUT", "parse_mcu_stat");
            run.read_baseline = false;
            run.read_frame = false;
            if (chip->mcu.get_mapped_wdog_timeout_type != nullptr &&
                chip->mcu.get_mapped_wdog_timeout_type(value) == 1) {
                run.ret = AFE_MCU_WDOG_IDLEMODE_TIMEOUT_ERR;
                raise(ctx, SPI_EVENT_MCU_WDOG_IDLEMODE_TIMEOUT);
            }
            break;
        case ZRK_MCU_LOGGING:
            mcu_logging_report(run, value);
            break;
        case ZRK_MCU_DOUBLE_TAP:
            TLOG(TOUCH_LOG_MED, "%s: KORD: Double tap detected", "parse_mcu_stat");
            run.ttw_response = ZRK_MCU_DOUBLE_TAP;
            run.read_frame = false;
            break;
        case ZRK_MCU_GESTURE:
            TLOG(TOUCH_LOG_MED, "%s: KORD: Gesture detected", "parse_mcu_stat");
            run.ttw_response = ZRK_MCU_GESTURE;
            if (chip->mcu.check_mcu_idle_ttw_debug != nullptr &&
                chip->mcu.check_mcu_idle_ttw_debug(0x800)) {
                ctx->logging_params.bIdleTTWLogging = true;
                ctx->logging_params.bNoFrametoLog = true;
                ctx->logging_params.bLogTTWGestureInfo = true;
            }
            run.read_frame = false;
            run.fetch_gesture = true;
            break;
        case ZRK_MCU_GESTURE_ERROR:
            TLOG(TOUCH_LOG_MED, "%s: KORD: GESTURE_ERROR detectedK 0x%x", "parse_mcu_stat",
                 static_cast<unsigned>(value));
            ctx->AUEInfo.MCUTTWerr =
                chip->mcu.get_mapped_ttw_error_type != nullptr
                    ? static_cast<u32>(chip->mcu.get_mapped_ttw_error_type(value))
                    : 0;
            run.ttw_response = ZRK_MCU_GESTURE_ERROR;
            run.read_frame = false;
            break;
        default:
            run.read_frame = false;
            break;
    }
    return d;
}

// Decodes run.status: errors, reset, CRC, then what is ready to read.
Decode decode_status(Run& run) {
    sAfeContext* ctx = run.ctx;
    const irq_param& p = ctx->irq_param;
    const u16 status = run.status;
    if (status & p.status.error_mask) {
        u16 inten = 0, cmd = 0;
        chip->access.chip.read(p.interrupt.address, &inten, 1);
        chip->access.chip.read(p.command.address, &cmd, 1);
        TLOG(TOUCH_LOG_ERR,
             "%s: err mask 0x%x invalid bits set in status 0x%x, TSIINTEN 0x%x TSICMD 0x%x",
             "parse_irq_status", static_cast<unsigned>(p.status.error_mask),
             static_cast<unsigned>(status), static_cast<unsigned>(inten),
             static_cast<unsigned>(cmd));
        zrk_register_dump();
        raise(ctx, SPI_EVENT_INVALID_IRQ_STATUS);
        return Decode::Failed;
    }
    if (status & p.status.reset) {
        TLOG(TOUCH_LOG_ERR, "%s: B_RESET detected", "parse_irq_status");
        ctx->is_in_special_spi_mode = false;
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        raise(ctx, SPI_EVENT_RESET);
        return Decode::Failed;
    }
    if (status & p.status.crc_err_int) {
        u16 inten = 0, cmd = 0;
        chip->access.chip.read(p.interrupt.address, &inten, 1);
        chip->access.chip.read(p.command.address, &cmd, 1);
        if (inten & p.interrupt.crc_err_int_en) {
            TLOG(TOUCH_LOG_ERR,
                 "%s: CRC Write Err interrupt detectedTSIINTEN 0x%x TSICMD 0x%x status 0x%x",
                 "parse_irq_status", static_cast<unsigned>(inten), static_cast<unsigned>(cmd),
                 static_cast<unsigned>(status));
            KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        } else {
            TLOG(TOUCH_LOG_ERR,
                 "%s: Spurious CRC Write Err interrupt detected. Ignore it, since CRC "
                 "Wr Int is "
                 "not enabled, TSIINTEN 0x%x TSICMD 0x%x status 0x%x",
                 "parse_irq_status", static_cast<unsigned>(inten), static_cast<unsigned>(cmd),
                 static_cast<unsigned>(status));
        }
    }
    Decode d;
    if (status & p.status.mcu) {
        d = mcu_report(run);
    } else if (status & p.status.threshold_detected) {
        u16 bits = 0;
        if (!choose_buffer(run, true, &bits)) {
            d = Decode::NoFrame;
        } else {
            run.clear[0] =
                static_cast<u16>(bits | p.status.lna_saturation | p.status.threshold_detected);
            run.ret = chip->access.write_word(p.command.address, p.command.stop_scan);
            run.read_baseline = true;
            d = Decode::Frame;
        }
    } else if ((status & p.status.slfcap_pause) && ctx->Testing) {
        run.ret = 0;
        // Only the pause is taken, and before the runner hears of it: a frame
        // ready beside it stays for the next pass, and a pause raised once
        // the runner released this one is not wiped by a late acknowledge.
        const u16 ack[2] = {static_cast<u16>(p.status.slfcap_pause | p.status.spi_int), 0};
        const int w = write_clear(ack);
        if (w != 0) {
            TLOG(TOUCH_LOG_ERR, "%s: can't clear IRQ status (%d)", "zrk_irq_handler", w);
            KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        }
        run.clear[0] = 0;
        if (!ctx->irq_pause_not_proc) {
            ctx->irq_pause_not_proc = true;
            if (g_test_signal_q != nullptr) MM_SignalQ_Set(g_test_signal_q, ZRK_TEST_INT_SIG);
        }
        d = Decode::NoFrame;
    } else {
        run.ret = 0;
        ctx->logging_params.bNoFrametoLog = false;
        // An inspection's frames are its own requests (a single shot is
        // never repeated): they go to it even right after power-on.
        if (!ctx->Testing &&
            ctx->num_of_frames_since_por < chip->init.num_of_frames_to_drop_on_por) {
            // Counted here: a dropped frame raises no event, so the AFE thread
            // never sees it.
            ++ctx->num_of_frames_since_por;
            return Decode::Dropped;
        }
        ctx->is_in_special_spi_mode = true;
        if (ctx->AUEInfo.AUEDataType == ZRK_MCU_EARLY_WAKEUP) {
            ctx->UpdateBaseline = 1;
            ctx->AUEInfo.AUEDataType = ZRK_MCU_IDLE_EXIT_FRAME;
        }
        u16 bits = 0;
        if (!choose_buffer(run, false, &bits)) {
            d = Decode::NoFrame;
        } else {
            run.clear[0] = static_cast<u16>(bits | p.status.lna_saturation);
            if (chip->mcu.mcu_logging_enabled) {
                run.read_shared_memory = true;
                ctx->is_in_special_spi_mode = false;
            }
            d = Decode::Frame;
        }
    }
    if (d != Decode::Failed) run.clear[0] = static_cast<u16>(run.clear[0] | p.status.spi_int);
    return d;
}

// Reading; false when a read failed or a gesture was fetched.
bool read_frame(Run& run) {
    sAfeContext* ctx = run.ctx;
    const irq_param& p = ctx->irq_param;
    sZrkFrameData& f = ctx->frame;
    const bool kord = ctx->Kord_idle != 0 || ctx->Kord_TTW != 0;
    const size_t mcu_words = ctx->mcudata_size / 2;
    int r = 0;
    if (run.read_shared_memory) {
        ctx->logging_params.bMCUMemoryStateLogging = true;
        r = read_words(chip->mcu.shared_mem_saddr, f.memdump, chip->mcu.shared_mem_size, mcu_words);
    }
    if (run.fetch_gesture && ctx->AUEInfo.AUEDataType == ZRK_MCU_GESTURE) {
        const int rf = chip->mcu.get_gesture_feed != nullptr ? chip->mcu.get_gesture_feed() : -1;
        if (rf != 0) {
            // The context still holds the previous gesture's points: the
            // Kord is continued, nothing is handed on.
            TLOG(TOUCH_LOG_ERR, "%s: Gesture Feed Read Failed (%d)", "zrk_irq_handler", rf);
            KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
            ctx->AUEInfo.AUEDataType = 0;
            run.feed_lost = true;
        }
        return false;
    }
    const u16 size = p.data.buffer_size;
    if (!kord) {
        if (run.read_baseline) {
            ztrc("KYT_AFEHAL_SPI_BASELINEREAD: ENTER; ID : %d", ctx->frame_id);
            r |= read_words(p.data.buffer_bl, f.baseline, size, kFrameWords);
            ztrc("KYT_AFEHAL_SPI_BASELINEREAD: EXIT; ID : %d", ctx->frame_id);
        }
        if (run.read_frame) {
            ztrc("KYT_AFEHAL_SPI_FRAMEREAD: ENTER; ID : %d", ctx->frame_id);
            const u16 n = chip->limits.bscan_tag_max_count;
            r |= read_words(static_cast<u16>(run.data_address - n), f.tag_data,
                            static_cast<size_t>(n) + size, kFrameWords);
            ztrc("KYT_AFEHAL_SPI_FRAMEREAD: EXIT; ID : %d", ctx->frame_id);
        }
        return r == 0;
    }
    const auto& c = chip->config;
    if (run.read_baseline)
        r |= read_words(p.data.buffer_bl, f.baseline, c.inuseidlettwbaselinesize, kFrameWords);
    if (run.read_frame) {
        ztrc("KYT_AFEHAL_SPI_FRAMEREAD: ENTER; ID : %d", ctx->frame_id);
        if (ctx->logging_params.bHybridFrameAvailabletoLog) {
            const u16 off = c.inuseidlettwframe.offset;
            r |= read_words(static_cast<u16>(run.data_address + off), f.data,
                            c.inuseidlettwframe.size, kFrameWords);
        } else if (!ctx->logging_params.bNoFrametoLog) {
            r |= read_words(run.data_address, f.data, c.inuseidlettwbaselinesize, kFrameWords);
        } else {
            const u16 off = c.perframegesturedataoffset;
            if (static_cast<size_t>(off) + 2 > kFrameWords || f.data == nullptr)
                r |= RET_TS_PLATFORM_EOTHER;
            else
                r |= read_words(static_cast<u16>(run.data_address + off), f.data + off, 2, 2);
        }
        ztrc("KYT_AFEHAL_SPI_FRAMEREAD: EXIT; ID : %d", ctx->frame_id);
    }
    return r == 0;
}

// Frame preparation: fills the description of the context's frame record.
// *available is false when a test frame is not ready.
int prepare_frame(Run& run, bool* available) {
    sAfeContext* ctx = run.ctx;
    sZrkFrameData& f = ctx->frame;
    int result = 0;
    *available = true;
    if (ctx->Testing) {
        bool ready = false;
        result = g_test_handler != nullptr ? g_test_handler(&ready, f.data) : 1;
        if (!ready) {
            *available = false;
            return result;
        }
        ctx->AUEInfo.AUEDataType = ZRK_MCU_TEST_FRAME;
        f.frame_type = ZRK_AFE_TEST;
        f.scan_mode = 0;
        f.numRx = static_cast<u8>(ctx->numRx);
        f.numTx = static_cast<u8>(ctx->numTx);
        f.numBkgndScan = f.numSelfCapTxScan = f.numSelfCapRxScan = 0;
        f.numButton = f.numButtonPrimaryScan = f.numButtonTx = 0;
        f.scan_interval = ctx->int_time;
        f.burst_freq = ctx->burst_freq;
        f.op_pt_index = ctx->op_pt_index;
    } else if (ctx->frequency_scan) {
        f.numRx = static_cast<u8>(ctx->numRx);
        f.numTx = static_cast<u8>(sensor_config.info.tx_count);
        f.numBkgndScan = f.numSelfCapTxScan = f.numSelfCapRxScan = 0;
        f.frame_type = ZRK_NOISE_SENSE;
        f.scan_mode = ZRK_NOISE_SCAN;
        f.scan_interval = ctx->scan_interval;
        f.burst_freq = ctx->burst_freq;
        f.op_pt_index = ctx->op_pt_index;
        f.numButton = ctx->numButton;
        f.numButtonPrimaryScan = ctx->numButtonPrimaryScan;
        f.numButtonTx = ctx->numButtonTx;
    } else {
        zrk_logging_params& lp = ctx->logging_params;
        f.numRx = static_cast<u8>(ctx->numRx);
        f.numTx = static_cast<u8>(ctx->numTx);
        f.numBkgndScan = static_cast<u8>(ctx->numBkgndScan);
        f.numSelfCapTxScan = static_cast<u8>(ctx->numSelfCapTxScan);
        f.numSelfCapRxScan = static_cast<u8>(ctx->numSelfCapRxScan);
        f.numIdleSelfRxScan = static_cast<u8>(ctx->numIdleSelfCapRxScan);
        f.numIdlePartialScan = static_cast<u8>(ctx->numIdlePartialScan);
        f.numTTWSelfRxScan = static_cast<u8>(ctx->numTTWSelfCapRxScan);
        f.numTTWPartialScan = static_cast<u8>(ctx->numTTWPartialScan);
        if (ctx->Kord_idle) {
            f.frame_type = lp.bHybridFrameAvailabletoLog ? ZRK_IDLE_HYBRID : ZRK_IDLE;
            lp.bHybridFrameAvailabletoLog = false;
        } else if (ctx->Kord_TTW) {
            if (!lp.bHybridFrameAvailabletoLog) {
                f.frame_type = ZRK_TTW_IDLE;
            } else {
                lp.bHybridFrameAvailabletoLog = false;
                f.frame_type = ZRK_TTW_HYBRID;
                if (lp.bTTWActiveFrameAvailabletoLog) {
                    f.frame_type = ZRK_TTW_ACTIVE;
                    lp.bTTWActiveFrameAvailabletoLog = false;
                }
            }
        } else {
            f.frame_type = ZRK_HYBRID;
        }
        f.scan_mode = ZRK_NORMAL_SCAN;
        f.scan_interval = ctx->scan_interval;
        f.burst_freq = ctx->burst_freq;
        f.op_pt_index = ctx->op_pt_index;
        f.numButton = ctx->numButton;
        f.numButtonTx = ctx->numButtonTx;
        f.numButtonPrimaryScan =
            (ctx->image_mask & 1u) ? ctx->numButtonPrimaryScan : ctx->numButtonMaxPrimaryScan;
    }
    // One record is handed over per event step: a frame that replaces one
    // not handed over yet (the line stayed low, a report outranked it) takes
    // over its number, so the numbers the framework sees have no gaps.
    const bool replaces = (ctx->spi_event_code & SPI_EVENT_FRAME_IRQ) != 0;
    u32 id = ctx->frame_id;
    if (replaces) {
        id = f.frame_id;
        if (!run.replace_logged)
            TLOG(TOUCH_LOG_ERR, "%s: frame %u replaced before it was handed over",
                 "zrk_irq_handler", static_cast<unsigned>(id));
    }
    run.replace_logged = false;
    f.bEarlyWakeUp = 0;
    f.notify = ctx->notify;
    f.frame_id = id;
    f.time_us = ctx->time_us;
    if (ctx->AUEInfo.AUEDataType == ZRK_MCU_EARLY_WAKEUP) {
        f.bEarlyWakeUp = 1;
        ctx->frame_id = id;
    } else {
        ctx->frame_id = id + 1;
    }
    run.prepared = true;
    return result;
}

// The reads of one pass and its acknowledge, after a decode that wants a
// frame.
PassEnd read_and_acknowledge(Run& run) {
    sAfeContext* ctx = run.ctx;
    const irq_param& p = ctx->irq_param;
    run.cleared = false;
    MM_ScopedLock data(ctx->mutex_data);
    bool ok = true;
    if (run.used_special_spi_mode && ctx->is_in_special_spi_mode) {
        ztrc("KYT_AFEHAL_MEMCPY_FRAMEREAD: ENTER; ID : %d", ctx->frame_id);
        size_t words = p.data.buffer_size;
        if (words + 3 > kFrameWords) words = kFrameWords - 3;
        if (ctx->frame.data != nullptr && ctx->frame.spcMode != nullptr)
            memmove(ctx->frame.data, ctx->frame.spcMode + 2, words * sizeof(i16));
        ztrc("KYT_AFEHAL_MEMCPY_FRAMEREAD: EXIT; ID : %d", ctx->frame_id);
    } else {
        ok = read_frame(run);
    }
    if (!ok) {
        data.unlock();
        raise(ctx, SPI_EVENT_INCOMPLETE_FRAME_IRQ);
        run.ret = AFE_INCOMPLETE_FRAME_OUTPUT;
        return PassEnd::Leave;
    }
    bool available = false;
    const int prep = prepare_frame(run, &available);
    if (prep == 0) {
        if (available) {
            raise(ctx, SPI_EVENT_FRAME_IRQ);
            ctx->irq_glitch_count = 0;
            run.ret = 0;
        } else {
            raise(ctx, SPI_EVENT_INCOMPLETE_FRAME_IRQ);
            run.ret = AFE_INCOMPLETE_FRAME_OUTPUT;
        }
    }
    data.unlock();

    if (!(run.used_special_spi_mode && (run.clear[0] & ~p.status.spc_read_mask) == 0)) {
        const int w = write_clear(run.clear);
        if (w != 0) {
            TLOG(TOUCH_LOG_ERR, "%s: can't clear IRQ status (%d)", "zrk_irq_handler", w);
            KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        }
    }
    if ((ctx->Kord_idle || ctx->Kord_TTW) && chip->mcu.unpause_mcu_during_logging != nullptr)
        chip->mcu.unpause_mcu_during_logging();
    // The next pass re-delivers under the same number (frame preparation
    // holds it in either read mode); in special SPI mode that pass logs the
    // replacement instead.
    u8 level = kLineUnknown;
    if (run.prepared && chip->access.chip.irq_state(&level) == 0 &&
        run.seq <= ZRK_IRQ_MAX_PASSES - 1 && level == kLineAsserted &&
        !ctx->is_in_special_spi_mode) {
        TLOG(TOUCH_LOG_ERR, "%s: IRQ status is still low after clearing status, update frame_id",
             "zrk_irq_handler");
        run.replace_logged = true;
    }
    run.prepared = false;
    return PassEnd::Continue;
}

// One pass; Return means the call ends at once with run.ret (mutex_command
// already released, the interrupt left masked).
PassEnd one_pass(Run& run) {
    sAfeContext* ctx = run.ctx;
    const irq_param& p = ctx->irq_param;
    ctx->time_us = touch_get_time_since_init_us();

    if (ctx->is_in_special_spi_mode && chip->config.use_special_read_mode &&
        chip->limits.bscan_tag_max_count == 0) {
        ztrc("KYT_AFEHAL_SPC_FRAMEREAD: ENTER; ID : %d", ctx->frame_id);
        const int r = read_words(p.data.buffer_spcmode, ctx->frame.spcMode,
                                 static_cast<size_t>(p.data.buffer_size) + 3, kFrameWords);
        ztrc("KYT_AFEHAL_SPC_FRAMEREAD: EXIT; ID : %d", ctx->frame_id);
        if (r != 0) {
            TLOG(TOUCH_LOG_ERR, "%s: can't read special spi mode buffer (%d)", "zrk_irq_handler",
                 r);
            KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
            raise(ctx, SPI_EVENT_SPL_SPI_MODE_ERR);
            MM_CriticalSection_Leave(ctx->mutex_command);
            run.ret = AFE_SPL_SPI_MODE_ERR;
            return PassEnd::Return;
        }
        run.status = static_cast<u16>(ctx->frame.spcMode[1]);
        run.used_special_spi_mode = true;
    } else {
        u16 status = 0;
        const int r = chip->access.chip.read(p.status.address, &status, 1);
        if (r != 0) {
            TLOG(TOUCH_LOG_ERR, "%s: can't read IRQ status (%d)", "zrk_irq_handler", r);
            KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
            raise(ctx, SPI_EVENT_IRQ_STATUS_UNREADABLE);
            MM_CriticalSection_Leave(ctx->mutex_command);
            run.ret = AFE_IRQ_STATUS_UNREADABLE_ERR;
            return PassEnd::Return;
        }
        run.status = status;
        run.read_frame = true;
        run.read_baseline = run.read_shared_memory = run.fetch_gesture = false;
        run.used_special_spi_mode = false;
        run.testing = ctx->Testing != 0;
    }

    const Decode d = decode_status(run);
    run.seq += 1;
    if (d == Decode::Dropped) {
        run.ret = 0;
        run.cleared = false;
        return PassEnd::Leave;
    }
    if (d != Decode::Frame || run.ret != 0) {
        raise(ctx, SPI_EVENT_INCOMPLETE_FRAME_IRQ);
        run.ret = AFE_INCOMPLETE_FRAME_OUTPUT;
        run.cleared = false;
        return PassEnd::Leave;
    }
    const PassEnd e = read_and_acknowledge(run);
    if (e != PassEnd::Continue) return e;
    run.irq_state = kLineUnknown;
    const int r = chip->access.chip.irq_state(&run.irq_state);
    run.cleared = true;
    if (r != 0) run.irq_state = kLineUnknown;  // a failed read ends the loop
    return PassEnd::Continue;
}

bool chip_missing(sAfeContext* ctx) {
    if (chip != nullptr) return false;
    TLOG(TOUCH_LOG_ERR, "%s: chip is uninitialized!", "zrk_irq_handler");
    raise(ctx, SPI_EVENT_CHIP_UNINIT);
    MM_CriticalSection_Leave(ctx->mutex_command);
    return true;
}

struct EventRow {
    u32 bit;
    AFEDriverRetType result;
    const char* message;
};

// In the order the event step takes them.
const EventRow kEvents[] = {
    {SPI_EVENT_RESET, AFE_RESET_ERR, "[HAL] : [AFE_SPI_Thread] Reset signal detected."},
    {SPI_EVENT_SUSPEND, AFE_SUSPEND_SIGNAL,
     "[HAL] : [AFE_SPI_Thread] Suspend signal detected. Stopping mTouchAfeIrqSignalQ wait."},
    {SPI_EVENT_TIMEOUT, AFE_WDOG_TIMEOUT_ERR,
     "[HAL] : [AFE_SPI_Thread] Timeout signal detected. Stopping mTouchAfeIrqSignalQ wait."},
    {SPI_EVENT_MCU_WDOG_IDLEMODE_TIMEOUT, AFE_MCU_WDOG_IDLEMODE_TIMEOUT_ERR,
     "[HAL] : [AFE_SPI_Thread] MCU IDLEMODE Timeout signal detected. Stopping mTouchAfeIrqSignalQ "
     "wait."},
    {SPI_EVENT_GLITCH_IRQ, AFE_IRQ_GLITCH_ERR, "[HAL] : [AFE_SPI_Thread] IRQ glitch detected."},
    {SPI_EVENT_IRQ_STUCK_LOW, AFE_IRQ_STUCK_LOW_ERR,
     "[HAL] : [AFE_SPI_Thread] IRQ stuck low detected."},
    {SPI_EVENT_INVALID_IRQ_STATUS, AFE_INVALID_IRQ_STATUS_ERR,
     "[HAL] : [AFE_SPI_Thread] Invalid IRQ status detected."},
    {SPI_EVENT_RW_CRC_ERR, AFE_CRC_RW_ERR, "[HAL] : [AFE_SPI_Thread] CRC RW Err detected."},
    {SPI_EVENT_CHIP_UNINIT, AFE_CHIP_UNINIT_ERR, "[HAL] : [AFE_SPI_Thread] Chip uninitialized."},
    {SPI_EVENT_IRQ_STATUS_UNREADABLE, AFE_IRQ_STATUS_UNREADABLE_ERR,
     "[HAL] : [AFE_SPI_Thread] IRQ status unreadable."},
    {SPI_EVENT_SPL_SPI_MODE_ERR, AFE_SPL_SPI_MODE_ERR,
     "[HAL] : [AFE_SPI_Thread] SPI Special mode error."},
};

}  // namespace

void zrk_irq_set_inspection(zrk_test_frame_handler_fn handler, MM_HANDLE signal_q) {
    g_test_handler = handler;
    g_test_signal_q = signal_q;
}

int zrk_irq_handler(sAfeContext* ctx, unsigned) {
    if (ctx == nullptr) return AFE_CHIP_UNINIT_ERR;
    MM_CriticalSection_Enter(ctx->mutex_command);
    if (chip_missing(ctx)) return AFE_CHIP_UNINIT_ERR;

    Run run;
    run.ctx = ctx;
    run.testing = ctx->Testing != 0;
    const auto& access = chip->access.chip;
    for (;;) {
        access.disable_irq();
        if (ctx->timeout_enb_flag == 1) {
            touch_timer_stop(kIrqTimer);
            ctx->set_irq_timer_flag = 0;
            ctx->spi_event_code &= ~SPI_EVENT_TIMEOUT;
        }
        run.irq_state = kLineUnknown;
        run.ttw_response = 0;
        int r = access.irq_state(&run.irq_state);
        while (r == 0 && run.seq <= ZRK_IRQ_MAX_PASSES - 1 && run.irq_state == kLineAsserted) {
            const PassEnd e = one_pass(run);
            if (e == PassEnd::Return) return run.ret;
            if (e == PassEnd::Leave) break;
            r = run.irq_state == kLineUnknown ? -1 : 0;
        }
        if (run.seq >= ZRK_IRQ_MAX_PASSES) {
            TLOG(TOUCH_LOG_ERR, "%s: IRQ pin is stuck low or too noisy, or host is too slow",
                 "zrk_irq_handler");
            run.ret = AFE_IRQ_STUCK_LOW_ERR;
            raise(ctx, SPI_EVENT_IRQ_STUCK_LOW);
        } else if (run.seq == 0 && run.irq_state == 1) {
            ctx->irq_glitch_count = static_cast<u16>(ctx->irq_glitch_count + 1);
            TLOG(TOUCH_LOG_ERR, "%s: interrupt pin glitch detected %d times", "zrk_irq_handler",
                 static_cast<int>(ctx->irq_glitch_count));
            KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
            run.ret = AFE_IRQ_GLITCH_ERR;
            if (ctx->irq_glitch_count >= ctx->irq_glitch_thresh) {
                TLOG(TOUCH_LOG_ERR, "%s: interrupt pin glitch detection exceeded threshold",
                     "zrk_irq_handler");
                raise(ctx, SPI_EVENT_GLITCH_IRQ);
            } else {
                raise(ctx, SPI_EVENT_INCOMPLETE_FRAME_IRQ);
            }
        }
        if (!run.cleared) {
            const int w = write_clear(run.clear);
            if (w != 0) {
                TLOG(TOUCH_LOG_ERR, "%s: can't clear IRQ status (%d)", "zrk_irq_handler", w);
                KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
            }
            run.cleared = true;
            if ((ctx->Kord_idle || ctx->Kord_TTW) &&
                chip->mcu.unpause_mcu_during_logging != nullptr)
                chip->mcu.unpause_mcu_during_logging();
        }
        if (ctx->timeout_enb_flag == 1 && !run.testing && !ctx->frequency_scan &&
            ctx->Kord_idle == 0 && run.ttw_response == 0 && ctx->Kord_TTW == 0) {
            touch_timer_start(kIrqTimer);
            ctx->set_irq_timer_flag = 1;
        }
        access.enable_irq();
        if (run.ttw_response == ZRK_MCU_DOUBLE_TAP || run.ttw_response == ZRK_MCU_GESTURE) {
            TLOG(TOUCH_LOG_MED, "%s: Placing AFE back into TTW mode", "post_ttw_setup");
            if (chip->mcu.ttw_continue != nullptr) chip->mcu.ttw_continue();
        } else if (run.ttw_response == ZRK_MCU_GESTURE_ERROR) {
            TLOG(TOUCH_LOG_MED, "%s: GESTURE_ERROR dont do anything", "post_ttw_setup");
        }
        if ((run.ttw_response == ZRK_MCU_DOUBLE_TAP || run.ttw_response == ZRK_MCU_GESTURE ||
             run.ttw_response == ZRK_MCU_GESTURE_ERROR) &&
            !run.feed_lost) {
            run.ret = 0;
            raise(ctx, SPI_EVENT_KORD_IRQ);
        }
        if (run.testing) run.seq = 0;
        MM_CriticalSection_Leave(ctx->mutex_command);

        u8 level = kLineUnknown;
        const int lr = access.irq_state(&level);
        if (!(lr == 0 && run.seq <= ZRK_IRQ_MAX_PASSES - 1 && level == kLineAsserted))
            return run.ret;
        // The next pass sees the line again; a stop or a configuration
        // waiting for the pass lock goes first.
        if (afe_hal_pass_lock().contended()) return run.ret;
        TLOG(TOUCH_LOG_ERR, "%s: TIRQ IS STILL LOW!!! Restarting handler", "zrk_irq_handler");
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        MM_CriticalSection_Enter(ctx->mutex_command);
        if (chip_missing(ctx)) return AFE_CHIP_UNINIT_ERR;
    }
}

AFEDriverRetType zrk_process_spi_events(void) {
    sAfeContext* ctx = pAfeCtx;
    if (ctx == nullptr) return AFE_INCOMPLETE_FRAME_OUTPUT;
    MM_ScopedLock cmd(ctx->mutex_command);
    AFEDriverRetType result = AFE_INCOMPLETE_FRAME_OUTPUT;
    bool found = false;
    for (const EventRow& e : kEvents) {
        if (ctx->spi_event_code & e.bit) {
            ctx->spi_event_code &= ~e.bit;
            TOUCH_LOG(TOUCH_LOG_ERR, "%s", e.message);
            result = e.result;
            found = true;
            break;
        }
    }
    if (!found) {
        if (ctx->spi_event_code & SPI_EVENT_KORD_IRQ) {
            ctx->spi_event_code &= ~SPI_EVENT_KORD_IRQ;
            switch (ctx->AUEInfo.AUEDataType) {
                case ZRK_MCU_GESTURE_ERROR:
                    TLOG(TOUCH_LOG_MED, "Gesture ERROR from irq");
                    result = GESTURE_AFE_OUTPUT;
                    break;
                case ZRK_MCU_GESTURE:
                    TLOG(TOUCH_LOG_MED, "Gesture from irq");
                    result = GESTURE_AFE_OUTPUT;
                    break;
                case ZRK_MCU_DOUBLE_TAP:
                    TLOG(TOUCH_LOG_MED, "Double tap from irq");
                    result = GESTURE_AFE_OUTPUT;
                    break;
                default:
                    result = ACTIVE_FRAMES_AFE_OUTPUT;
                    break;
            }
        } else if (ctx->spi_event_code & SPI_EVENT_FRAME_IRQ) {
            ctx->spi_event_code &= ~SPI_EVENT_FRAME_IRQ;
            result = ACTIVE_FRAMES_AFE_OUTPUT;
        } else if (ctx->spi_event_code & SPI_EVENT_INCOMPLETE_FRAME_IRQ) {
            ctx->spi_event_code &= ~SPI_EVENT_INCOMPLETE_FRAME_IRQ;
            result = AFE_INCOMPLETE_FRAME_OUTPUT;
        }
        // Nothing pending: nothing was read, so nothing is delivered.
    }
    return result;
}

void zrk_irq_timeout_handler(void) {
    sAfeContext* ctx = pAfeCtx;
    if (ctx == nullptr) return;
    MM_ScopedLock cmd(ctx->mutex_command);
    TLOG(TOUCH_LOG_ERR, "%s: IRQ Timeout Happened", __func__);
    KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
    touch_timer_stop(kIrqTimer);
    if (ctx->set_irq_timer_flag == 1) {
        ctx->set_irq_timer_flag = 0;
        zrk_register_dump();
        raise(ctx, SPI_EVENT_TIMEOUT);
        TLOG(TOUCH_LOG_ERR, "%s: IRQ timeout happened: Triggering Timeout Signal to Restart AFE",
             __func__);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
    } else {
        TLOG(TOUCH_LOG_ERR, "%s: Nothing to handle as the timeout not enabled", __func__);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
    }
}

void zrk_get_mcu_data_gesture_data(void* out_data, int) {
    sAfeContext* ctx = pAfeCtx;
    auto* out = static_cast<sZrkFrameData*>(out_data);
    if (ctx == nullptr || out == nullptr || chip == nullptr) return;
    const zrk_logging_params& lp = ctx->logging_params;
    if (lp.bMCUMemoryStateLogging) {
        // Behind the frame: frame_size bytes into the caller's data buffer,
        // which holds frame_size + mcudata_size bytes.
        size_t words = chip->mcu.shared_mem_size;
        if (words * 2 > ctx->mcudata_size) words = ctx->mcudata_size / 2;
        if (out->data != nullptr && ctx->frame.memdump != nullptr && words != 0)
            memcpy(reinterpret_cast<uint8_t*>(out->data) + ctx->frame_size, ctx->frame.memdump,
                   words * 2);
        if (chip->frame_process.populate_mcu_data != nullptr && ctx->frame.memdump != nullptr)
            chip->frame_process.populate_mcu_data(&out->mcuState, ctx->frame.memdump);
    }
    if (lp.bLogGestureperFrame && ctx->frame.data != nullptr) {
        if (chip->mcu.convert_to_screen_coordinates != nullptr)
            chip->mcu.convert_to_screen_coordinates(ctx->frame.data);
        const u16 off = chip->config.perframegesturedataoffset;
        if (static_cast<size_t>(off) + 2 <= kFrameWords) {
            out->gesture_point.nX = static_cast<u16>(ctx->frame.data[off]);
            out->gesture_point.nY = static_cast<u16>(ctx->frame.data[off + 1]);
        }
    }
    if (lp.bLogTTWGestureInfo) {
        const AUE_Info& a = ctx->AUEInfo;
        out->gestures.nStrokes = a.NoOfStrokes;
        memcpy(out->gestures.nStrokeLen, a.StrokeLength, sizeof(out->gestures.nStrokeLen));
        if (a.CoOrdForAUE != nullptr)
            memcpy(out->gestures.sCoOrdpoints, a.CoOrdForAUE, ZRK_COORD_BYTES);
    }
}

// zrk_set_irq_param lives with the driver core (zrk_core.cpp).

int zrk_irq_change_island_mode(int8_t) {
    touch_irq_stop();
    touch_vote_uimage_usecase(0);
    return 0;
}
