// Register dump to the text log, so the controller's state at an interrupt
// failure or a watchdog expiry can be read afterwards.
#include "common/touch_log.h"
#include "hal/zrk_chip.h"

int zrk_register_dump(void) {
    if (chip == nullptr || chip->access.chip.read == nullptr) return -1;
    u16 regs[ZRK_REG_DUMP_WORDS] = {};
    const int r = chip->access.chip.read(ZRK_REG_DUMP_BASE, regs, ZRK_REG_DUMP_WORDS);
    if (r != 0) return r;
    for (unsigned i = 0; i < ZRK_REG_DUMP_WORDS; ++i) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : %s: 0x%04X = 0x%04X", __func__,
                  static_cast<unsigned>(ZRK_REG_DUMP_BASE + i), static_cast<unsigned>(regs[i]));
    }
    return 0;
}
