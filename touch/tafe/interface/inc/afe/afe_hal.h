// Operations of the AFE hardware abstraction that the framework calls.
#pragma once

#include "afe/afe_hal_types.h"

#ifdef __cplusplus
extern "C" {
#endif

afe_hal_err afe_hal_open(void);
afe_hal_err afe_hal_close(void);
afe_hal_err afe_hal_init(void);
afe_hal_err afe_hal_suspend(void);
afe_hal_err afe_hal_resume(void);
afe_hal_err afe_hal_exit(void);
// True from an open that set the driver up (even one whose start-up
// settings then failed) until the close: what a close would undo. An open
// that fails before that leaves nothing open.
bool afe_hal_is_open(void);

void afe_hal_register_cb(afe_hal_cb_interface* fptr, void* arg);

afe_hal_err afe_hal_get_hw_cap(afe_hal_hw_cap* cap);
afe_hal_err afe_hal_get_info(afe_hal_info* info);
afe_hal_err afe_hal_get_buffer_size(afe_hal_buffer_size* size);
afe_hal_err afe_hal_get_op_pts(afe_hal_op_pt* op_pt);

afe_hal_err afe_hal_set_param(afe_hal_param_id id, uint32_t value);
afe_hal_err afe_hal_get_param(afe_hal_param_id id, int* value);
afe_hal_err afe_hal_set_param_bscan(uint16_t num_op_pt, AfeHalOpPtIndexType* op_pt_list);
afe_hal_err afe_hal_update_params(void);

afe_hal_err afe_hal_set_config(unsigned id, void* data, size_t size);

afe_hal_err afe_hal_get_frame(afe_hal_frame_data* frame_data);
afe_hal_err afe_hal_test(int32_t* result, int32_t test_id, const int32_t* args, int arg_length,
                         char* out, int out_size, uint32_t* used);

void afe_hal_set_ttw(uint8_t ttwmask);
afe_hal_err afe_hal_en_multi_stroke_gests(bool enable);
afe_hal_err afe_hal_getdataforaue(uint16_t* CoOrdinates, size_t CoOrdinatesLen,
                                  uint16_t* strokeLength, size_t strokeLengthLen,
                                  uint16_t* NoOfStrokes, uint32_t* TTWerr);
int afe_hal_getdataforaue_uimg(uint16_t* CoOrdinates, size_t CoOrdinatesLen, uint16_t* strokeLength,
                               size_t strokeLengthLen, uint16_t* NoOfStrokes, uint32_t* TTWerr);
void afe_hal_get_ttwdatatype(uint16_t* AUEDataType);
void afe_hal_get_ttwdatatype_uimg(uint16_t* AUEDataType);
afe_hal_err afe_hal_Kord_fw_download(uint32_t Mul_FW, const uint8_t* image, uint32_t size);

afe_hal_err afe_hal_chip_read(void* buf, uint16_t address, uint16_t length);
afe_hal_err afe_hal_chip_write(void* buf, uint16_t address, uint16_t length);
afe_hal_err afe_hal_reg_dump(void* buf);
afe_hal_err afe_hal_get_irq_state(uint8_t* state);
afe_hal_err afe_hal_set_irq_timeout(uint32_t timeout);

#ifdef __cplusplus
}
#endif
