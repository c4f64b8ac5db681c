// ZRK21S Kord firmware: the image written into the instruction RAM at start
// and on mode changes, and every way a delivered image can be unusable.
#include <string>

#include "hal/zrk20h_freq.h"
#include "kord21_fixture.h"

namespace kord21_test {
namespace {

using Images = std::vector<std::vector<uint16_t>>;
using Kord = sim::Zrk21sKordModel;
using Role = Kord::Role;

class Firmware : public Kord21Test {};

// What the bring-up does with each delivery.
struct StartCase {
    const char* name;
    Images slots;  // container slots; unused with `single`
    bool single;   // one image delivered alone (mul_fw 0)
    uint16_t single_words;
    bool up;              // bring-up succeeds
    const char* message;  // a level-3 line the start logs (or null)
    uint16_t held;        // image flags recorded as in the Kord
};

TEST_F(Firmware, StartLoadsTheActiveImageOrFailsCleanly) {
    const std::vector<uint16_t> wrong_protocol = Zrk21sKordImage(1, 0x0211, 11);
    const StartCase cases[] = {
        {"container", AllImages(), false, 0, true, nullptr, 1},
        {"single image", {}, true, 10240, true, nullptr, 0},
        {"nothing delivered",
         {},
         false,
         0,
         false,
         "[HAL] : zrk21s_initialize_mcu Kord firmware download failed",
         0},
        {"no active slot",
         {{}, Zrk21sKordImage(2)},
         false,
         0,
         false,
         "[HAL] : zrk21s_initialize_mcu ACTIVE FW doesn't exist",
         0},
        {"short container image",
         {Zrk21sKordImage(1, 0x0211, 12, 9000)},
         false,
         0,
         false,
         "[HAL] : zrk21s_initialize_mcu Kord firmware download failed",
         0},
        {"short single image",
         {},
         true,
         5000,
         false,
         "[HAL] : zrk21s_initialize_mcu Kord firmware download failed",
         0},
        {"wrong protocol",
         {wrong_protocol},
         false,
         0,
         false,
         "[HAL] : zrk_com_load_firmware: supported firmware protocol version is 0x000C, loaded "
         "firmware uses protocol 0x000B; please make sure you are using the correct firmware "
         "version",
         0},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        firmware_mul_ = 1;
        if (c.single) {
            firmware_ = sim_support::WordsToBytes(Zrk21sKordImage(7, 0x0207, 12, c.single_words));
            firmware_mul_ = 0;
        } else {
            firmware_ = c.slots.empty() ? std::vector<uint8_t>{} : Zrk21sKordContainer(c.slots);
        }
        const int r = Start();
        EXPECT_EQ(r == 0, c.up) << r;
        if (c.message != nullptr) {
            EXPECT_EQ(logged(c.message, 3), 1u);
        }
        EXPECT_EQ(held_flags(), c.held);
        if (c.up) {
            EXPECT_EQ(iram_writes(), whole_image());
            // The written image is the delivered one, word for word.
            const std::vector<uint16_t> img = c.single ? Zrk21sKordImage(7, 0x0207) : c.slots[0];
            for (uint16_t i : {uint16_t{0}, uint16_t{1279}, uint16_t{1280}, uint16_t{10237},
                               uint16_t{10238}, uint16_t{10239}})
                EXPECT_EQ(reg(static_cast<uint16_t>(kIramBase + i)), img[i]) << i;
            EXPECT_EQ(zrk21s.hal_info.fw_version, img[10239]);
            EXPECT_EQ(reg(ZRK21S_REG_CPUCTRL), 0);  // the Kord waits for a command
        } else {
            EXPECT_TRUE(iram_writes().empty());
            EXPECT_EQ(logged("[HAL] : [ZRK21S] Microcontroller initialization failed!", 3), 1u);
        }
    }
}

TEST_F(Firmware, TheInstructionRamIsUnblockedBeforeTheImageAndTheKordLeftStopped) {
    BringUp();
    ASSERT_EQ(zrk21s_initialize_mcu(), 0);
    // Bring-up follows a reset: the image is written again even though the
    // record says the Kord holds it.
    EXPECT_EQ(iram_writes(), whole_image());
    const auto w = writes();
    size_t guard = w.size(), first_image = w.size(), cpu_off = w.size();
    for (size_t i = 0; i < w.size(); ++i) {
        if (w[i].first == 0x6052 && guard == w.size()) guard = i;
        if (w[i].first == kIramBase && first_image == w.size()) first_image = i;
        if (w[i].first == ZRK21S_REG_CPUCTRL) cpu_off = i;
    }
    ASSERT_LT(guard, w.size());
    EXPECT_EQ(w[guard].second, ZRK21S_KORD_RAM_ACCESS_VALUE);
    EXPECT_LT(guard, first_image);
    EXPECT_LT(first_image, cpu_off);
    EXPECT_EQ(w[cpu_off].second, 0);
    EXPECT_EQ(writes_to(ZRK21S_KORD_MAILBOX_ADDR).back(), ZRK_KORD_MAILBOX_INIT_MARKER);
    EXPECT_EQ(pAfeCtx->Kord_state, 0);
}

// zrk_com_load_firmware on its own, against the controller.
struct LoadCase {
    const char* name;
    uint16_t words;
    uint16_t protocol;
    bool fail_first;  // the first chunk's transfer fails
    int result;
    size_t chunks_written;
};

TEST_F(Firmware, ImageLoadTable) {
    BringUp();
    const LoadCase cases[] = {
        {"whole image", 10240, 12, false, 0, 8},
        {"size no multiple of the chunks", 10247, 12, false, 0, 8},
        {"protocol mismatch", 10240, 0x0C00, false, -2, 0},
        // The load stops at the failure: no later chunk reaches the chip.
        {"first chunk fails", 10240, 12, true, -1, 0},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Version last, protocol before it, whatever the length.
        std::vector<uint16_t> img(c.words, 0x1111);
        img[c.words - 1] = 0x0300;
        img[c.words - 2] = c.protocol;
        zrk21s.hal_info.fw_version = 0;
        Clear();
        if (c.fail_first) kdv_hook_fail_method("/dev/spi", SPI_M_FULL_DUPLEX, 5, 1);
        EXPECT_EQ(zrk_com_load_firmware(img.data(), c.words), c.result);
        kdv_hook_clear_failures();
        // The version is taken before any check.
        EXPECT_EQ(zrk21s.hal_info.fw_version, 0x0300);
        const auto w = iram_writes();
        EXPECT_EQ(w.size(), c.chunks_written);
        for (size_t i = 0; i < w.size(); ++i) {
            EXPECT_EQ(w[i].first, kIramBase + kChunkWords * i);
            EXPECT_EQ(w[i].second, c.words / 8);
        }
        EXPECT_EQ(logged("[HAL] : inside zrk_com_load_firmware", 2), 1u);
        if (c.result == -1) {
            EXPECT_EQ(logged("[HAL] : [ZRK20X] failed to add message (", 3), 1u);
        }
    }
    EXPECT_EQ(zrk_com_load_firmware(nullptr, 10240), -1);
}

TEST_F(Firmware, AProtocolMismatchIsNotRecordedAndIsTriedAgain) {
    Images images = AllImages();
    images[3] = Zrk21sKordImage(8, 0x0218, 13);
    BringUpWith(images);
    EXPECT_EQ(zrk21s_check_and_load_firmware(TTW_SCI_FW, true, 8), -2);
    EXPECT_TRUE(iram_writes().empty());
    EXPECT_EQ(held_flags(), 0);
    Clear();
    EXPECT_EQ(zrk21s_check_and_load_firmware(TTW_SCI_FW, true, 8), -2);
    EXPECT_EQ(logged("The right FW has already been loaded"), 0u);
    // The touch-to-wake entry answers -1 but still hands the scan over: the
    // Kord runs on the active image it holds and watches for nothing.
    Clear();
    EXPECT_EQ(chip->scan.enter_ttw(), -1);
    EXPECT_EQ(logged("[HAL] : TTW FW =3 doesn't exist", 3), 1u);
    EXPECT_TRUE(iram_writes().empty());
    EXPECT_EQ(writes_to(ZRK21S_REG_MCU_COMMAND), std::vector<uint16_t>({ZRK21S_KORD_CMD_TTW}));
    EXPECT_EQ(States(), (std::vector<int>{1, 0, 1, 0}));
    EXPECT_TRUE(kord_->running()) << kord_->last_start_refusal();
    EXPECT_EQ(kord_->role(), Role::kNone);
    EXPECT_EQ(kord_->image_flags(), sim::zrk21s::kFlagActive);
}

TEST_F(Firmware, AnImageWhoseFlagsCoverTheModeIsNotLoadedAgain) {
    Images images = AllImages();
    images[3] = Zrk21sKordImage(0x000C, 0x021C);
    BringUpWith(images);
    ASSERT_EQ(zrk21s_check_and_load_firmware(TTW_SCI_FW, true, 8), 0);
    EXPECT_EQ(held_flags(), 0x000C);
    EXPECT_EQ(iram_writes(), whole_image());
    Clear();
    for (uint16_t flag : {uint16_t{8}, uint16_t{4}}) {
        EXPECT_EQ(zrk21s_check_and_load_firmware(TTW_SCI_FW, false, flag), 0);
        EXPECT_TRUE(writes().empty());
    }
    EXPECT_EQ(
        logged("[HAL] : zrk21s_check_and_load_firmware The right FW has already been loaded", 2),
        2u);
}

// Without an idle image the idle entry answers -1 but still completes: the
// host scan stops and the Kord is started on the image it holds, which
// serves no idle scan and so reports nothing.
TEST_F(Firmware, AMissingIdleImageStillStartsTheKordOnTheImageItHolds) {
    Images images = AllImages();
    images[1].clear();
    BringUpWith(images);
    EXPECT_EQ(zrk_enter_idle_mode(), -1);
    EXPECT_EQ(logged("[HAL] : zrk21s_idle_partial_Kord IDLE FW doesn't exist", 3), 1u);
    EXPECT_TRUE(iram_writes().empty());
    EXPECT_NE(reg(ZRK21S_REG_SCAN_COMMAND), ZRK21S_SCAN_START);
    EXPECT_EQ(writes_to(ZRK21S_REG_MCU_COMMAND),
              std::vector<uint16_t>({ZRK21S_KORD_CMD_PARTIAL_IDLE}));
    EXPECT_EQ(States()[0], 1);
    EXPECT_EQ(States()[1], 1);
    EXPECT_TRUE(kord_->running()) << kord_->last_start_refusal();
    EXPECT_EQ(kord_->role(), Role::kNone);
    EXPECT_EQ(kord_->image_flags(), sim::zrk21s::kFlagActive);
    kord_->script(Kord::Report::kTouch);
    kord_->step_kord(sim_support::Sim(), 4);
    EXPECT_TRUE(kord_->reports().empty());
}

TEST_F(Firmware, StubsAndInspectionSelection) {
    EXPECT_EQ(zrk_com_set_sc_frequency_stub(500), 0);
    EXPECT_EQ(zrk_com_set_sc_cycle_count_stub(0), 0);
    EXPECT_EQ(zrk_com_set_sc_gsel_stub(7), 0);
    EXPECT_EQ(zrk_com_set_sc_gain_offset_stub(nullptr, nullptr, 0, -1), 0);
    EXPECT_EQ(zrk_com_set_sc_offset_waveform_stub(nullptr, nullptr), 0);
    EXPECT_EQ(zrk_com_set_bscan_list_stub(99, nullptr), 0);
    // The items of the inspection code, as the other model selects them
    // (null while that code is not linked); nothing for other numbers.
    for (uint16_t id : {uint16_t{1}, uint16_t{2}, uint16_t{3}}) {
        EXPECT_EQ(zrk_com_inspection_select(id), zrk20h_inspection_select(id)) << id;
        EXPECT_EQ(zrk21s.test.select_inspection(id), zrk20h_inspection_select(id)) << id;
    }
    for (uint16_t id : {uint16_t{0}, uint16_t{4}, uint16_t{0xFFFF}}) {
        EXPECT_EQ(zrk_com_inspection_select(id), nullptr) << id;
        EXPECT_EQ(zrk21s.test.select_inspection(id), nullptr) << id;
    }
}

}  // namespace
}  // namespace kord21_test
