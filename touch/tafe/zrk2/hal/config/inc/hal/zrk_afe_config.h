// The AFE driver's configuration records and their sub-packet setters:
// pre-classifier (0xD100), touch controller (0xE100), sensor (0xF100) and
// platform wiring (0x44313C20). Each setter walks its sub-packet through its
// entry table into a staging copy and replaces the live record only when the
// walk succeeded and the version (where there is one) is right.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "afe/afe_hal_types.h"
#include "touchplat/touch_platform.h"

#ifdef __cplusplus
extern "C" {
#endif

// Sub-packet ids handed to afe_hal_set_config.
#define AFE_CFG_ID_PRECLASSIFIER 0xD100u
#define AFE_CFG_ID_TSC 0xE100u
#define AFE_CFG_ID_SENSOR 0xF100u
#define AFE_CFG_ID_PLATFORM 0x44313C20u

#define AFE_CFG_TSC_VERSION_MAJOR 2u
#define AFE_CFG_PLATFORM_VERSION_MAJOR 4u

#define AFE_CFG_ROW_COUNT_PRECLASSIFIER 30u
#define AFE_CFG_ROW_COUNT_TSC 129u
#define AFE_CFG_ROW_COUNT_SENSOR 128u
#define AFE_CFG_ROW_COUNT_PLATFORM 109u

// ---------------------------------------------------------------------------
// Pre-classifier settings forwarded to the Kord touch-to-wake firmware.

typedef struct Double_Tap {
    uint16_t tap_delay;
    uint16_t lift_delay;
    uint16_t max_jitter;
    uint16_t dist_bw_tap;
    uint16_t num_of_frames;
    uint16_t disqualify_timeout;
} Double_Tap;

typedef struct Strokes {
    uint16_t num_of_strokes;
    uint16_t num_of_frames_in_stroke;
    uint16_t stroke_timeout;
    uint16_t stroke_x_boundary;
    uint16_t stroke_y_boundary;
    uint16_t gesture_num_of_frame;
    uint16_t gesture_x_boundary;
    uint16_t gesture_y_boundary;
    uint16_t gesture_timeout;
    uint16_t stroke_SpX_boundary;
    uint16_t stroke_SpY_boundary;
} Strokes;

typedef struct handBioMetric {
    uint16_t col_count_thd;  // takes an INT16 entry
    uint16_t sum_thd;
    uint16_t var_thd;
    uint16_t sum_jdg;
    uint16_t var_jdg;
} handBioMetric;

typedef struct preClassifer_Algo {
    uint16_t tracking_thd;
} preClassifer_Algo;

typedef struct Edge_Suppression {
    uint16_t top;
    uint16_t left;
    uint16_t bottom;
    uint16_t right;
} Edge_Suppression;

typedef struct preClassifer {
    uint32_t major_version;
    uint32_t minor_version;
    uint16_t mcu_ttw_error_en;
    Double_Tap dt;
    Strokes strk;
    handBioMetric hb;
    preClassifer_Algo algo;
    Edge_Suppression edge_supr;
} preClassifer;

// ---------------------------------------------------------------------------
// Sensor description.

#define SENSOR_MAX_TX 64
#define SENSOR_MAX_RX 32
#define SENSOR_MAX_BUTTONS 4
#define SENSOR_MAX_NODES 2048
#define SENSOR_NO_CHANNEL 0xFFu

typedef struct sensor_version_s {
    uint32_t major;
    uint32_t minor;
} sensor_version_s;

typedef struct sensor_info_s {
    uint16_t vendor_id;
    uint16_t panel_id;
    uint16_t display_id;
    uint16_t tsc_id;
    uint16_t tx_count;
    uint16_t rx_count;
    uint16_t routing;  // bit 15 split routing, low byte split count
    uint16_t reserved;
    uint8_t tx_mapping[SENSOR_MAX_TX];  // 0xFF: line not used
    uint8_t rx_mapping[SENSOR_MAX_RX];
    uint16_t hsync_pulses;
    uint16_t selfcap_tx_pulses;
    uint16_t selfcap_rx_pulses;
    uint16_t bscan_pulses;
    uint16_t mulcap_pulses;
    uint16_t scan_delay;
    uint16_t noise_scan_intg_time;
    uint16_t total_tx_count;
    uint16_t total_rx_count;
    uint8_t ddic_trcrq_map[4];
    bool square_wave_en;
} sensor_info_s;

typedef struct sensor_button_s {
    uint16_t count;  // 0: no buttons
    uint8_t self_cap_based;
    uint8_t reserved;
    uint16_t tx_count_of_data;
    uint8_t tx_mapping[SENSOR_MAX_BUTTONS];
    uint8_t rx_mapping[SENSOR_MAX_BUTTONS];
    uint8_t dedicated_rx;
    uint8_t dedicated_tx;
} sensor_button_s;

typedef struct sensor_semi_incell_s {
    uint8_t scan_type;
    uint8_t disp_refresh_rate;
    uint16_t vblank_delay;
    uint16_t hsync_cnt;
    bool enabled;
} sensor_semi_incell_s;

typedef struct sensor_err_config_s {
    bool afe_watchdog_timeout_enable;
    uint32_t afe_err_recovery_mask;
} sensor_err_config_s;

typedef struct sensor_scan_mc_s {
    uint16_t mode;
    uint16_t cdc;
    uint16_t fsdc;
    uint16_t vcm;
    uint16_t swing;
    uint16_t f1f2;
} sensor_scan_mc_s;

typedef struct sensor_scan_sc_s {
    uint16_t mode;
    uint16_t cdc;
    uint16_t fsdc;
    uint16_t vcm;
    uint16_t swing;
    uint8_t row_mode;
    uint8_t rsrvd;
} sensor_scan_sc_s;

typedef struct sensor_scan_s {
    sensor_scan_mc_s mc;
    sensor_scan_sc_s sc;
} sensor_scan_s;

typedef struct sensor_op_mode_mc_s {
    uint16_t frequency;
    uint16_t cycle;
    uint16_t gsel;
    uint16_t gain[32];
    uint16_t offset[32];
    int16_t tx_phase_delays[5];
    int16_t cor_phase_delays[4];
    int16_t cor_phase_b_delays[4];
    int16_t offset_amplitude[4];
    int16_t offset_phase_delays[4];
    int16_t offset_split_phase_delay;
    uint16_t tx_group_size[5];
} sensor_op_mode_mc_s;

typedef struct sensor_sc_electrode_s {
    uint16_t gain[32];
    uint16_t offset[32];
    int16_t tx_phase_delays[5];
    int16_t cor_phase_delays[4];
    int16_t offset_amplitude[4];
    int16_t offset_phase_delays[4];
    uint8_t coarse;
    uint8_t calib_offset_shift;
    uint8_t fine[32];
    int16_t calib_offset[32];
} sensor_sc_electrode_s;

typedef struct sensor_op_mode_sc_s {
    uint16_t frequency;
    uint16_t cycle;
    uint8_t lna_clk_sel;
    uint8_t fb_res_cfg;
    uint16_t gsel;
    sensor_sc_electrode_s rx;
    sensor_sc_electrode_s tx_a;
    sensor_sc_electrode_s tx_b;
} sensor_op_mode_sc_s;

typedef struct sensor_op_mode_s {
    sensor_op_mode_mc_s mc;
    sensor_op_mode_sc_s sc;
} sensor_op_mode_s;

typedef struct sensor_production_test_s {
    uint16_t iteration;
    uint32_t timeout;   // filled by a u16 entry
    uint32_t bin_code;  // filled by a u16 entry
    int16_t drive_min_avg;
    int16_t drive_max_avg;
    int16_t drive_umax;
    int16_t drive_umin;
    int16_t sense_min_avg;
    int16_t sense_max_avg;
    int16_t sense_umax;
    int16_t sense_umin;
    int16_t pixel_inner_thd;
    int16_t pixel_edge_thd;
    int16_t pixel_min_baseline_thd;
    int16_t pixel_max_baseline_thd;
    int16_t pixel_baseline_delta_thd;
    uint16_t noise_test_iteration;
    uint16_t noise_abs_threshold;
    float drive_uniformity_avg[SENSOR_MAX_NODES];
    float drive_uniformity[SENSOR_MAX_NODES];
    float drive_uniformity_avg_0D[4];
    float drive_uniformity_0D[4];
    float sense_uniformity_avg[SENSOR_MAX_NODES];
    float sense_uniformity[SENSOR_MAX_NODES];
    float sense_uniformity_avg_0D[4];
    float sense_uniformity_0D[4];
    float pixel_avg_image[SENSOR_MAX_NODES];
    int16_t pixel_variation[SENSOR_MAX_NODES];
    float pixel_avg_image_0D[4];
    float pixel_variation_0D[4];
} sensor_production_test_s;

typedef struct sensor_post_proc_s {
    uint8_t ignore_panel_matrix[SENSOR_MAX_NODES];
    bool ignore_matrix_enable;
    uint8_t ignore_panel_matrix_os_test[SENSOR_MAX_NODES];
    bool ignore_matrix_os_test_enable;
} sensor_post_proc_s;

typedef struct sensor_t {
    sensor_version_s version;
    sensor_info_s info;
    sensor_button_s button;
    sensor_semi_incell_s semi_incell;
    sensor_err_config_s err_config;
    sensor_scan_s scan;
    sensor_op_mode_s op_mode;
    sensor_production_test_s production_test;
    sensor_post_proc_s post_proc;
} sensor_t;

// ---------------------------------------------------------------------------
// Touch controller settings.

#define TSC_MAX_OP_MODES 10
#define TSC_MAX_NOISE_MODES 2
#define TSC_MAX_OP_CLASSES 1

typedef struct operating_class {
    bool idle_disabled;
    uint16_t max_integration_time_us;
    uint16_t frame_rate;  // Hz
    uint16_t idle_to_active_frame_rate;
} operating_class;

// `class_` is the operating-class list (the plain name is a C++ keyword).
typedef struct integration_mode_s {
    uint16_t class_cnt;
    operating_class class_[TSC_MAX_OP_CLASSES];
} integration_mode_s;

typedef struct active_mode_s {
    uint16_t mode;
    integration_mode_s integration_mode[TSC_MAX_NOISE_MODES];
    afe_hal_bscan_capability bscan_capability;
    uint8_t bscan_capability_hi;  // takes the high byte of the 16-bit entry
} active_mode_s;

typedef struct mode_s {
    uint16_t mode;
    uint16_t frame_rate;
} mode_s;

typedef struct tsc_scan_s {
    active_mode_s active;
    mode_s idle;
    mode_s gesture_active;
    mode_s gesture_idle;
    uint16_t selfcp_rx_idle_scan_pulses;
    uint16_t mutcp_idle_scan_pulses;
    uint16_t active_scan_start_delay_time;
} tsc_scan_s;

typedef struct tsc_fs_s {
    uint16_t iteration;
    uint16_t cdc;
    uint32_t mode;
} tsc_fs_s;

typedef struct mode_cfg_s {
    uint16_t bpriod;
    uint16_t bshift;
    uint16_t thd_det;
} mode_cfg_s;

typedef struct tsc_pts_s {
    uint16_t count;
    uint16_t split_count;
    mode_cfg_s cfg;
} tsc_pts_s;

typedef struct tsc_mc_s {
    uint16_t mode;
    uint16_t cdc;
    uint16_t fsdc;
    uint16_t vcm;    // mV
    uint16_t swing;  // mV
    uint16_t f1f2;   // 0 means 2
    mode_cfg_s active;
    mode_cfg_s idle;
    mode_cfg_s gesture_active;
    mode_cfg_s gesture_idle;
    tsc_pts_s pts;
} tsc_mc_s;

typedef struct tsc_sc_s {
    uint16_t mode;
    uint16_t cdc;
    uint16_t fsdc;
    uint16_t vcm;
    uint16_t swing;
    uint8_t row_mode;
    uint8_t rsrvd;
    mode_cfg_s active;
    mode_cfg_s idle;
    mode_cfg_s gesture_active;
    mode_cfg_s gesture_idle;
} tsc_sc_s;

typedef struct thd_pair_s {
    int16_t pthd;
    int16_t nthd;
} thd_pair_s;

typedef struct tsc_op_mode_mc_s {
    uint16_t frequency;  // 0 marks an empty operating point
    uint16_t cycle;
    uint16_t gsel;
    uint16_t gain[32];
    uint16_t offset[32];
    int16_t tx_phase_delays[5];
    uint16_t tx_group_size[5];
    int16_t cor_phase_delays[4];
    int16_t cor_phase_b_delays[4];
    int16_t offset_amplitude[4];
    int16_t offset_phase_delays[4];
    int16_t offset_split_phase_delay;
    thd_pair_s idle;
    thd_pair_s gesture;
    thd_pair_s pts;
    thd_pair_s button;
    thd_pair_s button_pts;
    thd_pair_s button_scc;
} tsc_op_mode_mc_s;

typedef struct tsc_sc_electrode_s {
    uint16_t gain[32];
    uint16_t offset[32];
    int16_t tx_phase_delays[5];
    int16_t cor_phase_delays[4];
    int16_t offset_amplitude[4];
    int16_t offset_phase_delays[4];
    uint8_t coarse;
    uint8_t calib_offset_shift;
    uint8_t fine[32];
    int16_t calib_offset[32];
    uint8_t lna_clk_sel;
    uint8_t fb_res_cfg;
} tsc_sc_electrode_s;

typedef struct tsc_op_mode_sc_s {
    uint16_t frequency;
    uint16_t cycle;
    uint16_t gsel;
    tsc_sc_electrode_s rx;
    tsc_sc_electrode_s tx_a;
    tsc_sc_electrode_s tx_b;
    thd_pair_s idle;
    thd_pair_s gesture;
    thd_pair_s button_rx;
    thd_pair_s button_tx;
} tsc_op_mode_sc_s;

typedef struct tsc_op_mode_s {
    uint16_t integration_mode;  // noise mode 0 or 1
    tsc_op_mode_mc_s mc;
    tsc_op_mode_sc_s sc;
} tsc_op_mode_s;

typedef struct tsc_version_s {
    uint32_t major;
    uint32_t minor;
} tsc_version_s;

typedef struct tsc_t {
    tsc_version_s version;
    tsc_scan_s scan;
    uint16_t idle_ttw_debug_mask;
    tsc_fs_s fs;
    tsc_mc_s mc;
    tsc_sc_s sc;
    tsc_op_mode_s op_modes[TSC_MAX_OP_MODES];
} tsc_t;

// ---------------------------------------------------------------------------
// Live records, read by the driver core and the controller models.

extern preClassifer preClassifier_cfg;
extern tsc_t tsc_config;
extern sensor_t sensor_config;
extern TouchHwCfg touch_platform;

// Setters: 0 success, -1 the walker failed, -3 bad input or wrong version.
// On any failure the live record is left as it was.
int8_t preClassifier_set_config(void* blob, uint32_t size);
int8_t tsc_set_config(void* blob, uint32_t size);
int8_t sensor_set_config(void* blob, uint32_t size);
int8_t platform_set_config(void* blob, uint32_t size);

// afe_hal_set_config (declared in afe_hal.h) dispatches to the four setters.

// Clears the four live records (start of process, and tests).
void afe_config_reset(void);

#ifdef __cplusplus
}

#include <atomic>
#include <mutex>

// The lock a pass of the SPI thread holds while it reads the live records and
// the layouts built from them (from the end of the interrupt wait to the
// hand-over of the frame). Whatever replaces them while the thread may be
// running takes it first. Recursive. Each side lets a waiting other side go
// first for a bounded while, so neither back-to-back passes (a line stuck
// low) starve a stop nor back-to-back configuration calls the frames.
class AfePassLock {
  public:
    void lock();
    void unlock() { m_.unlock(); }
    // The pass's own way in: after the others waiting.
    void lock_for_pass();
    // Someone other than the pass is waiting: a pass that would go round
    // again (the interrupt line still asserted) ends instead.
    bool contended() const { return waiting_.load() != 0; }

  private:
    std::recursive_mutex m_;
    std::atomic<int> waiting_{0};  // takers other than the pass
    std::atomic<bool> pass_waits_{false};
};

// The pass's view of the lock, for std::unique_lock.
class AfePassTurn {
  public:
    explicit AfePassTurn(AfePassLock& l) : l_(l) {}
    void lock() { l_.lock_for_pass(); }
    void unlock() { l_.unlock(); }

  private:
    AfePassLock& l_;
};

// Process-wide, so it outlives every open and close.
AfePassLock& afe_hal_pass_lock();
#endif
