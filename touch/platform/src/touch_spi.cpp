// The controller's bus instance: open, close, suspend, and every controller
// transfer as one synchronous full-duplex transfer through the two regions.
#include <string.h>

#include "touchplat/spi_kdv_user.h"
#include "common/touch_log.h"
#include "touchplat/touch_platform.h"

extern "C" {

eTouchAfeErr touch_spi_open(TouchSpiCfg* spi_config) {
    sTouchDriverCtx* ts = touch_get_ctx();
    if (!ts) {
        TOUCH_LOG(TOUCH_LOG_ERR, "Driver structure not created");
        return RET_TS_PLATFORM_ESTATE;
    }
    if (!spi_config || spi_config->SpiDevice >= 26) {
        TOUCH_LOG(TOUCH_LOG_ERR, "Cannot open SPI device (%d)",
                  spi_config ? static_cast<int>(spi_config->SpiDevice) : -1);
        return RET_TS_PLATFORM_EIO;
    }
    const spi_instance_t inst = static_cast<spi_instance_t>(spi_config->SpiDevice & 0xFF);
    {
        MM_ScopedLock lock(ts->spi_mutex);
        spi_status_t s = spi_setup_island_resource(inst, spi_config->u32MaxSlaveFrequencyHz);
        if (s != SPI_SUCCESS) {
            TOUCH_LOG(TOUCH_LOG_ERR, "Cannot set island clock for  SPI device ret = (%d)",
                      static_cast<int>(s));
            return RET_TS_PLATFORM_EIO;
        }
        s = spi_open(inst, &ts->hSPI);
        if (s != SPI_SUCCESS) {
            TOUCH_LOG(TOUCH_LOG_ERR, "Cannot open SPI device (%d)", static_cast<int>(s));
            return RET_TS_PLATFORM_EIO;
        }
        ts->bSpiOpened = 1;
        if (spi_power_on(ts->hSPI) != SPI_SUCCESS) {
            TOUCH_LOG(TOUCH_LOG_ERR, "Cannot power on SPI device");
            return RET_TS_PLATFORM_EIO;
        }
        ts->bSpiPowered = 1;
    }

    if (spi_config->eShiftMode >= 2) spi_config->eShiftMode = 0;
    if (spi_config->eClockPolarity >= 2) spi_config->eClockPolarity = 0;

    spi_config_t& c = ts->spiDeviceInfo;
    memset(&c, 0, sizeof c);
    c.spi_mode = static_cast<spi_mode_t>(spi_config->eShiftMode + 2 * spi_config->eClockPolarity);
    c.spi_cs_polarity = spi_config->eCSPolarity;
    c.endianness = SPI_NATIVE;
    c.spi_bits_per_word = static_cast<uint8_t>(spi_config->nNumBits & 0xFF);
    c.spi_slave_index = static_cast<uint8_t>(spi_config->nSlaveNumber & 0xFF);
    c.clk_freq_hz = spi_config->u32MaxSlaveFrequencyHz;
    c.cs_clk_delay_cycles = 0;
    c.inter_word_delay_cycles = static_cast<uint8_t>(spi_config->u32DeassertionTime & 0xFF);
    c.cs_toggle = spi_config->eCSMode == 0 ? 1 : 0;
    c.loopback_mode = spi_config->eLoopbackMode != 0 ? 1 : 0;
    return RET_TS_PLATFORM_OK;
}

eTouchAfeErr touch_spi_close(TouchSpiCfg* spi_config) {
    sTouchDriverCtx* ts = touch_get_ctx();
    if (!ts) {
        TOUCH_LOG(TOUCH_LOG_ERR, "Driver structure not created");
        return RET_TS_PLATFORM_ESTATE;
    }
    const spi_instance_t inst =
        static_cast<spi_instance_t>(spi_config ? (spi_config->SpiDevice & 0xFF) : 0);
    MM_ScopedLock lock(ts->spi_mutex);
    if (ts->bSpiPowered == 1) {
        if (spi_power_off(ts->hSPI) != SPI_SUCCESS) {
            TOUCH_LOG(TOUCH_LOG_ERR, "Cannot Power off SPI Device");
            return RET_TS_PLATFORM_ESTATE;
        }
        ts->bSpiPowered = 0;
    }
    if (ts->bSpiOpened == 1) {
        if (spi_close(ts->hSPI) != SPI_SUCCESS) {
            TOUCH_LOG(TOUCH_LOG_ERR, "Cannot Close SPI Device");
            return RET_TS_PLATFORM_ESTATE;
        }
        if (spi_reset_island_resource(inst) != SPI_SUCCESS) {
            TOUCH_LOG(TOUCH_LOG_ERR, "Cannot reset the island resource");
            return RET_TS_PLATFORM_EIO;
        }
        ts->bSpiOpened = 0;
    }
    return RET_TS_PLATFORM_OK;
}

eTouchAfeErr touch_spi_suspend(void) {
    sTouchDriverCtx* ts = touch_get_ctx();
    if (!ts) {
        TOUCH_LOG(TOUCH_LOG_ERR, "Driver structure not created");
        return RET_TS_PLATFORM_ESTATE;
    }
    eTouchAfeErr r = RET_TS_PLATFORM_OK;
    MM_ScopedLock lock(ts->spi_mutex);
    if (ts->bSpiPowered == 1) {
        if (spi_power_off(ts->hSPI) != SPI_SUCCESS) {
            TOUCH_LOG(TOUCH_LOG_ERR, "Cannot Power off SPI Device");
            r = RET_TS_PLATFORM_ESTATE;
        } else {
            ts->bSpiPowered = 0;
        }
    }
    return r;
}

eTouchAfeErr touch_spi_xfer(uint8_t* tx_buf, size_t tx_buf_len, uint8_t* rx_buf,
                            size_t rx_buf_len) {
    sTouchDriverCtx* ts = touch_get_ctx();
    if (!ts || !ts->pTxCmdMem || !ts->pRxRspMem) {
        TOUCH_LOG(TOUCH_LOG_ERR, "Driver structure not created");
        return RET_TS_PLATFORM_ESTATE;
    }
    // Both directions share one clocked length that must fit the regions;
    // anything longer would run past them, so it never reaches the bus.
    if (tx_buf_len > TOUCH_SPI_REGION_SIZE || rx_buf_len > TOUCH_SPI_REGION_SIZE ||
        tx_buf_len + rx_buf_len > TOUCH_SPI_REGION_SIZE) {
        TOUCH_LOG(TOUCH_LOG_ERR, "spi_xfer() refused: %zu + %zu bytes exceed the %u-byte region",
                  tx_buf_len, rx_buf_len, TOUCH_SPI_REGION_SIZE);
        return RET_TS_PLATFORM_EIO;
    }
    MM_ScopedLock lock(ts->spi_mutex);
    // Only the clocked bytes: the command, then zeros while the answer comes
    // in. The rest of the region is never sent.
    const size_t clocked = tx_buf_len + rx_buf_len;
    const size_t copied = tx_buf ? tx_buf_len : 0;
    if (copied != 0) memcpy(ts->pTxCmdMem, tx_buf, copied);
    memset(ts->pTxCmdMem + copied, 0, clocked - copied);

    spi_descriptor_t desc;
    memset(&desc, 0, sizeof desc);
    desc.tx_buf = ts->pTxCmdMem;
    desc.rx_buf = rx_buf_len ? ts->pRxRspMem : nullptr;
    desc.len = static_cast<uint32_t>(clocked);
    desc.leave_cs_asserted = 0;
    rovo_mem_cache_clean(ts->pTxCmdMem, desc.len, ROVO_CACHE_CLEAN, ROVO_CACHE_DATA);

    if (ts->bSpiPowered == 0) {
        if (spi_power_on(ts->hSPI) != SPI_SUCCESS) {
            TOUCH_LOG(TOUCH_LOG_ERR, "Cannot power on SPI device");
            return RET_TS_PLATFORM_ESTATE;
        }
        ts->bSpiPowered = 1;
    }

    spi_status_t s = SPI_SUCCESS;
    {
        MM_ScopedLock island(ts->island_mutex);
        if (ts->bIslandUseCase == 0 && ts->bVotedIslandMode != 0) touch_vote_uimage_exit();
        s = spi_full_duplex(ts->hSPI, &ts->spiDeviceInfo, &desc, 1, nullptr, nullptr, false);
    }
    if (s != SPI_SUCCESS) {
        TOUCH_LOG(TOUCH_LOG_ERR, "spi_xfer() failed (%d)", static_cast<int>(s));
        return RET_TS_PLATFORM_ESTATE;
    }
    if (rx_buf && rx_buf_len) {
        rovo_mem_cache_clean(ts->pRxRspMem, rx_buf_len, ROVO_CACHE_INVALIDATE, ROVO_CACHE_DATA);
        memcpy(rx_buf, ts->pRxRspMem, rx_buf_len);
    }
    return RET_TS_PLATFORM_OK;
}

}  // extern "C"
