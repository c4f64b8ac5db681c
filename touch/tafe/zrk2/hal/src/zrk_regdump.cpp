// Register dumps: to the text log, so the controller's state at an
// interrupt failure or a watchdog expiry can be read afterwards, and the
// register files of the register-dump command.
#define TOUCH_LOG_TAG "[HAL] : "

#include "common/touch_log.h"
#include "hal/zrk_chip.h"

int zrk_register_dump(void) {
    if (chip == nullptr || chip->access.chip.read == nullptr) return -1;
    u16 regs[ZRK_REG_DUMP_WORDS] = {};
    const int r = chip->access.chip.read(ZRK_REG_DUMP_BASE, regs, ZRK_REG_DUMP_WORDS);
    if (r != 0) return r;
    for (unsigned i = 0; i < ZRK_REG_DUMP_WORDS; ++i) {
        TLOG(TOUCH_LOG_ERR, "%s: 0x%04X = 0x%04X", __func__,
             static_cast<unsigned>(ZRK_REG_DUMP_BASE + i), static_cast<unsigned>(regs[i]));
    }
    return 0;
}

uint16_t zrk_dump_register_files(const zrk_dump_file* files, size_t n, uint16_t* buffer) {
    size_t pos = 1;
    uint16_t values = 0;
    for (size_t k = 0; k < n; ++k) {
        const zrk_dump_file& f = files[k];
        buffer[pos++] = f.count;
        buffer[pos++] = f.first;
        u16* out = buffer + pos;
        for (u16 i = 0; i < f.count; ++i) out[i] = 0;
        switch (f.kind) {
            case ZRK_DUMP_BLOCK:
                (void)chip->access.chip.read(f.first, out, f.count);
                break;
            case ZRK_DUMP_ANALOG:
                for (u16 i = 0; i < f.count; ++i)
                    (void)chip->access.read_analog_word(static_cast<u16>(f.first + i), out + i);
                break;
            default:
                for (u16 i = 0; i < f.count; i = static_cast<u16>(i + ZRK_DUMP_RAM_READ_WORDS)) {
                    const u16 left = static_cast<u16>(f.count - i);
                    (void)chip->access.chip.read(
                        static_cast<u16>(f.first + i), out + i,
                        left < ZRK_DUMP_RAM_READ_WORDS ? left : u16{ZRK_DUMP_RAM_READ_WORDS});
                }
                break;
        }
        pos += f.count;
        values = static_cast<uint16_t>(values + f.count);
    }
    return values;
}
