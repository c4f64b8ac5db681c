// Controller model descriptor: everything that differs between the ZRK20S,
// ZRK20H and ZRK21S lives in one zrk_chip record per model; the driver reaches
// the hardware only through the selected record `chip`.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "afe/afe_hal_types.h"
#include "hal/zrk_kord_fw.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef int16_t i16;

struct tsc_op_mode_s;
struct zrk_inspection_item;

#define ZRK_CHIP_ID_COUNT 10
#define ZRK_NUM_SUPPORTED_CHIPS 3

typedef struct zrk_sensor_config {
    u16 tx_count;
    u16 rx_count;
    u16 xcfg[2];
    u16 ycfg[2];
} zrk_sensor_config;

// Sizes in words.
typedef struct zrk_sensor_data_size {
    u16 primarycap_data;
    u16 bscan_data;
    u16 scap_rx_data;
    u16 scap_tx_data;
    u16 button_primarycap_data;
    u16 button_bscan_data;
    u16 button_scap_rx_data;
    u16 button_scap_tx_data;
    u16 frame_data;
} zrk_sensor_data_size;

typedef struct zrk_sensor_frame_info {
    u16 offset;
    u16 size;
} zrk_sensor_frame_info;

typedef uint8_t idle_type;
enum {
    FULL_SCAN_MC = 1,
    PARTIAL_SCAN_MC = 2,
    SELF_CAP_COL = 4,
    SELF_CAP_ROW = 8,
    MANUAL_THRESHOLDING = 16,
    MANUAL_THR_DETECTMODE = 32
};

typedef struct channel_config_t {
    bool drive_power_down;
    bool sense_power_down;
    bool bscan_enable;
    u8 bscan_polarity;
} channel_config_t;

#define ZRK_BSCAN_TAG_MAX_OP_PT 6
typedef struct zrk_bscan_tag {
    u16 num_op_pt;
    size_t op_pt_idx[ZRK_BSCAN_TAG_MAX_OP_PT];
} zrk_bscan_tag;

#define ZRK_BSCAN_MAX_OP_PT 16
typedef struct zrk_param_bscan {
    u16 num_op_pt;
    u16 op_pt_idx[ZRK_BSCAN_MAX_OP_PT];
} zrk_param_bscan;

typedef struct mcu_state_info {
    u16 nScanType;
    u16 nFrameRate;
    u16 nReserved1;
    u16 nReserved2;
    u16 nReserved3;
    u16 nReserved4;
} mcu_state_info;

typedef enum zrk20x_scan_mode {
    ZRK20X_MUTUAL_SINGLE_SHOT = 0,
    ZRK20X_MUTUAL_FREE_RUN = 1,
    ZRK20X_SCAN_MODE_COUNT = 2  // a mode from here on is refused
} zrk20x_scan_mode;

typedef enum zrk20x_chip_states {
    ZRK20X_IDLE = 0,
    ZRK20X_TTW = 1,
    ZRK20X_MCU = 2,
    ZRK20X_ACTIVE = 3,
    ZRK20X_CHIP_STATE_COUNT = 4  // a selector from here on is ignored
} zrk20x_chip_states;

typedef enum e_self_cap_scan_mode {
    E_SELF_CAP_UNSUPPORTED = 0,
    E_SELF_CAP_1D_COL_NODRIVE = 1,
    E_SELF_CAP_2D_COL_DRIVE_ONLY = 2,
    E_SELF_CAP_2D_ROWAB_DRIVE_ONLY = 3,
    E_SELF_CAP_2D_COL_DRIVE_ROWAB_DRIVE = 4,
    E_SELF_CAP_MAX = 5
} e_self_cap_scan_mode;

typedef enum zrk20x_mcu_params {
    ZRK20X_MCU_DEBUG = 0,
    ZRK20X_MCU_STROKE_TIMEOUT = 1
} zrk20x_mcu_params;

typedef enum polarity_ram_mode {
    POLARITY_MULTIDRIVE = 0,
    POLARITY_SINGLEDRIVE = 1,
    POLARITY_DRIVETEST = 2,
    POLARITY_NONE = 3,
    POLARITY_MODE_COUNT = 4  // a mode from here on is refused
} polarity_ram_mode;

typedef enum e_afe_test_update_param {
    E_AFE_TEST_SELF_CAP_2D_PAUSE = 0,
    E_AFE_TEST_SELF_CAP_2D_BEST_CORR_PH = 1,
    E_AFE_TEST_SELF_CAP_2D_BEST_TX_PH = 2,
    E_AFE_TEST_SELF_CAP_2D_BEST_OFFSET_PH = 3,
    E_AFE_TEST_MAX = 4  // a parameter from here on is refused
} e_afe_test_update_param;

typedef struct zrk_chip {
    u16 chip_ids[ZRK_CHIP_ID_COUNT];  // ends at the first 0
    afe_hal_info hal_info;

    struct {
        u16 tx_max_count;
        u16 rx_max_count;
        u16 background_noise_max_count;
        u16 bscan_tag_max_count;
        u16 tx_phase_delay_count;
        u16 correlation_phase_delay_count;
        u16 offset_block_count;
        u16 xcfg_group_count;
        u16 ycfg_group_count;
        struct {
            u16 tx[5];
            u16 correlator[4];
            u16 offset[4];
            u16 lna[32];
            u16 tx_selfcap[64];
        } group_boundary;
    } limits;

    struct {
        u8 tx_map_self_rowA[64];
        u8 tx_map_self_rowB[64];
        u8 rx_sense_ch_self_rowA[32];
        u8 rx_sense_ch_self_rowB[32];
        u8 tx_line_x_rx_sense_rowA[64];
        u8 tx_line_x_rx_sense_rowB[64];
    } map;

    struct {
        zrk_sensor_config total;
        zrk_sensor_config display2d;
        zrk_sensor_config button;
        zrk_sensor_config inusecfg;
        zrk_sensor_data_size inuserawframe;
        zrk_sensor_data_size inuseparsedframe;
        zrk_sensor_frame_info inuseidlettwframe;
        u16 inuseidlettwbaselinesize;
        u16 perframegesturedataoffset;
        u16 inusescanmode;
        u16 rawframe_selfcap_col_offset;
        u16 rawframe_selfcap_row_offset;
        u16 rawframe_partialcap_offset;
        u16 combined_rx_mapping[32];
        u16 combined_tx_mapping[64];
        u8 button_rx_index[4];
        u8 button_tx_index[4];
        u8 button_tx_index_self_2D_row[4];
        u8 rx_mapping[32];
        u8 tx_mapping[64];
        u8 tx_mapping_self_2D_row[64];
        u16 ttw_fw;
        u16 ttw_support_mode;
        bool flip_rx_enable;
        u8 rx_c2p_mapping[32];
        u8 ignore_matrix_chip_order[2048];
        u8 ignore_matrix_panel_order_rx_flip[2048];
        idle_type zrk_idle_scan_type;
        idle_type zrk_ttw_idle_scan_type;
        bool (*check_if_button_exists)(void);  // optional
        void (*update_inuse_param)(u16 scan_mode);
        u16 (*get_inuse_scan_mode)(void);
        void (*update_partial_scan_polarity_ram)(void);  // optional
        int (*update_configparams_for_mcu)(void);        // optional
        void (*generate_selfcap_polarity_ram)(void);     // optional
        bool use_special_read_mode;
    } config;

    struct {
        struct {
            int (*write)(u16 addr, u16* words, u16 count);
            int (*read)(u16 addr, u16* words, u16 count);
            int (*reset_pin)(bool level);
            int (*enable_irq)(void);
            int (*disable_irq)(void);
            int (*irq_state)(u8* state);
            void (*delay)(u32 microseconds);
            void (*enable_crc_err_int)(u16* interrupt_enable);
            void (*disable_crc_err_int)(u16* interrupt_enable);
        } chip;
        int (*write_word)(u16 addr, u16 value);
        int (*write_analog_word)(u16 addr, u16 value);
        int (*read_analog_word)(u16 addr, u16* value);
        int (*access_sequence)(void);
        int (*reset_sequence)(bool);
    } access;

    struct {
        u16 num_of_frames_to_drop_on_por;
        int (*configure_runtime)(void);
        int (*initialization_sequence)(void);
        void (*init_drive_channel)(u8* map, u16* out, channel_config_t* cfg);
        void (*init_sense_channel)(u8* map, u16* out, channel_config_t* cfg);
        int (*setup_idle)(i16* buffer, size_t size, u16 mode);
    } init;

    struct {
        void (*pre_process)(i16* out, i16* raw);
        void (*pre_process_idle_scan_frame)(i16* out, i16* raw);  // optional
        void (*deconvolve)(i16* out, i16* in);
        void (*process_noiseframe)(i16* out, i16* raw);
        void (*process_tag)(zrk_bscan_tag* tag, i16* raw_tags);
        void (*apply_ignore_matrix)(i16* out, i16* in, u8* matrix, bool, u16);
        void (*populate_mcu_data)(mcu_state_info* out, i16* shared_memory);  // optional
    } frame_process;

    struct {
        u16 active_scan_rate;
        u16 idle_to_active_scan_rate;
        bool idle_disabled;
        u32 stop_scan_timeout;
        int (*start_scan)(bool);
        int (*stop_scan)(void);
        int (*stop_scan_workaround)(void);  // optional
        int (*stop_scan_mcu)(void);
        int (*sanitize_scan)(void);
        int (*restore_scan)(void);
        int (*exit_idle)(bool);
        int (*enter_idle)(i16* buffer);
        int (*exit_ttw)(void);
        int (*enter_ttw)(void);
        int (*set_scan_mode)(zrk20x_scan_mode, bool);
        void (*update_state)(zrk20x_chip_states state, u16 value);
        u16 (*get_state)(zrk20x_chip_states state);
        e_self_cap_scan_mode (*get_self_cap_scan_mode)(void);  // optional
    } scan;

    struct {
        u16 supported_protocol;
        u16 shared_mem_saddr;
        u16 shared_mem_size;
        int (*copy_firmware)(u32 mode, const u8* image, size_t size);
        int (*get_gesture_feed)(void);
        int (*check_deactivation)(void);
        int (*send_command)(u16 command, bool);
        int (*init)(void);
        int (*parse_status)(u16* data_type, u16 status_word);
        int (*ttw_continue)(void);
        int (*update_param)(zrk20x_mcu_params, u16);
        int (*get_mapped_ttw_error_type)(u16 status_word);  // optional
        bool mcu_logging_enabled;
        void (*check_and_start_mcu_logging)(zrk20x_chip_states);  // optional
        void (*unpause_mcu_during_logging)(void);                 // optional
        bool (*check_mcu_idle_ttw_debug)(u16 mask);               // optional
        void (*stop_mcu_logging)(void);                           // optional
        void (*set_idle_ttw_logging_mask)(u16);                   // optional
        void (*convert_to_screen_coordinates)(i16* point);        // optional
        int (*get_mapped_wdog_timeout_type)(u16 status_word);     // optional
    } mcu;

    struct {
        int (*init)(void);
        int (*scan)(size_t op_pt);
        int (*complete)(int, zrk_param_bscan*);
        int (*hop)(size_t op_pt, zrk_param_bscan*);
    } freq_search;

    struct {
        struct zrk_inspection_item* (*select_inspection)(u16 item);
        int (*reg_dump)(u16* out);
        int (*set_noise_sense_mode)(bool);
        int (*set_mc_optimal_cycle)(u16);
        int (*enable_afe_test_mode)(void* ctx, e_afe_test_update_param);   // optional
        int (*update_afe_test_mode)(void* ctx, e_afe_test_update_param);   // optional
        int (*disable_afe_test_mode)(void* ctx, e_afe_test_update_param);  // optional
    } test;

    struct {
        int (*set)(struct tsc_op_mode_s* op_mode, bool);
        int (*set_mc_frequency)(u16, u16);
        int (*set_sc_frequency)(u16);
        int (*set_mc_cycle)(u8);
        int (*set_sc_cycle)(u8);
        int (*set_mc_gain_offset)(u16* gain, u16* offset, size_t);
        int (*set_sc_gain_offset)(u16* gain, u16* offset, u8, int);
        int (*set_mc_gain_selection)(u16);
        int (*set_sc_gain_selection)(u16);
        int (*set_mc_drive_phase)(i16* delays, u16*, size_t);
        int (*set_mc_correlation_phase)(i16* a, i16* b, size_t);
        int (*set_mc_offset_waveform)(i16*, i16*, size_t, i16);
        int (*set_sc_drive_phase)(i16*, u16*, size_t);        // optional
        int (*set_sc_correlation_phase)(i16*, i16*, size_t);  // optional
        int (*set_sc_offset_waveform)(i16*, i16*);
        int (*set_sc_coarse_dacs)(u8);  // optional
        int (*set_sc_fine_dacs)(u8*);   // optional
        int (*set_polarity_ram)(polarity_ram_mode);
        int (*set_split_scan)(bool, u8);
        int (*set_drive_channel)(u16*, size_t);
        int (*set_sense_channel)(u16*, size_t);
        int (*set_scan_rate)(u16 rate);
        u32 (*get_scan_interval)(u16 freq, u16 cycle);
        int (*initialize_mopctl)(void);  // optional
        int (*set_bscan_list)(size_t count, zrk_param_bscan*);
    } op_pt;
} zrk_chip;

// Island subset (ZRK20S only).
typedef struct zrk_chip_uimg {
    struct {
        u16 tx_count;
        u16 rx_count;
        i16 inverse_matrix[4096];
        u16 frame_data_size;
        u16 bg_noise_data_size;
        u8 split_count;
        bool split_route;
        void (*init)(void);
    } config;
    struct {
        struct {
            int (*write)(u16, u16*, u16);
            int (*read)(u16, u16*, u16);
            int (*reset_pin)(bool);
            void (*delay)(u32);
        } chip;
        int (*write_word)(u16, u16);
    } access;
    struct {
        u16 active_scan_rate;
        void (*update_state)(zrk20x_chip_states, u16);
    } scan;
    struct {
        int (*get_gesture_feed)(void);
        int (*send_command)(u16 command, bool);
        int (*parse_status)(u16* data_type, u16 status_word);
        int (*ttw_continue)(void);
    } mcu;
    struct {
        int (*set_scan_rate)(u16 rate, bool);
    } op_pt;
} zrk_chip_uimg;

extern zrk_chip zrk20s;
extern zrk_chip zrk20h;
extern zrk_chip zrk21s;
extern zrk_chip_uimg zrk20s_uimg;

// In detection order; the index found by verify_chip selects the model.
extern zrk_chip* const supported_chips[ZRK_NUM_SUPPORTED_CHIPS];
extern zrk_chip_uimg* const supported_chips_uimg[ZRK_NUM_SUPPORTED_CHIPS];

// The selected model (null until a product ID matched) and its island record.
extern zrk_chip* chip;
extern zrk_chip_uimg* chip_uimg;

#ifdef __cplusplus
}
#endif

#include "hal/zrk_chip_prims.h"
