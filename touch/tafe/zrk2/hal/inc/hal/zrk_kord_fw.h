// Kord firmware store: the host's container (or single image) is validated
// into a private copy, and the model code loads images for a mode from it.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Directory slot index, and bit number in an image-kind mask.
typedef enum afe_hal_fw_mode {
    ACTIVE_FW = 0,
    IDLE_FW = 1,
    TTW_PSI_FW = 2,
    TTW_SCI_FW = 3,
    MAX_FW = 4
} afe_hal_fw_mode;

// One directory slot: the container's 16-byte image record as stored.
typedef struct afe_hal_per_fw_info {
    uint16_t tag;
    uint16_t flag;
    uint16_t start_offset;  // words from the start of the image data
    uint16_t end_offset;
    uint16_t size;  // words; 0 = no image
    uint32_t checksum;
} afe_hal_per_fw_info;

typedef struct afe_hal_fw_info {
    uint16_t mul_fw;  // 0 = single image, otherwise a container
    afe_hal_per_fw_info firmware[MAX_FW];
    uint16_t current_supported_firmware;  // kind mask of the image loaded last
} afe_hal_fw_info;

// Container wire layout.
#define ZRK_FW_HEADER_ID1 0xFEEDu
#define ZRK_FW_HEADER_ID2 0xBEEFu
#define ZRK_FW_HEADER_BYTES 8u
#define ZRK_FW_RECORD_TAG 0xBEADu
#define ZRK_FW_RECORD_BYTES 16u
// Words of a single image as the loader keeps it.
#define ZRK_FW_SINGLE_IMAGE_WORDS 10240u
// Rejection result (AFE_HAL_EFW).
#define ZRK_FW_EFW 9
// The model found no usable image for the mode.
#define ZRK_FW_MISSING (-1)

// Directory and the kept copy. Read them only under zrk_fw_lock().
extern afe_hal_fw_info firmware;
extern uint16_t* fw_image;
extern uint32_t fw_image_words;  // words of the copy that hold delivered data

// Slot mcu.copy_firmware of every model. 0, or 9 when the blob is rejected;
// a rejected blob leaves the previous image and directory as they were.
int prepareToLoadfirmwareIn_init6(uint32_t mul_fw, const uint8_t* fwimage, size_t fwsize);
// Forget which container image the controller holds (suspend).
void prepareToLoadfirmwareonresume(void);
// 0 when rec's checksum matches its data in fw_image, else 9.
int check_fw_checksum(const afe_hal_per_fw_info* rec, uint16_t code);
// checksum + ~(byte sum of 2 * size_words bytes), modulo 2^32.
uint32_t CalcChksum(const uint8_t* data, uint32_t size_words, uint32_t checksum);

// Lock over the directory and the copy (recursive, taken after mutex_command).
void zrk_fw_lock(void);
void zrk_fw_unlock(void);

// With the lock held: the image of `mode` (the single image when mul_fw is 0)
// when it exists and has at least `words` delivered words; else ZRK_FW_MISSING.
int zrk_fw_get_image(afe_hal_fw_mode mode, uint16_t words, uint16_t** image);

// The kept copy is a container (not a single image).
bool zrk_fw_is_container(void);
// The image of `mode` exists with at least `words` delivered words.
bool zrk_fw_has_image(afe_hal_fw_mode mode, uint16_t words);

typedef int (*zrk_fw_loader_fn)(uint16_t* image, uint16_t words);

// Loads the image for `mode` into the controller with `load` (words long),
// holding the lock across the load:
// - container: nothing to do when current_supported_firmware has the mode's
//   bit (*already = true); otherwise `deactivate` (may be null) runs first,
//   and a successful load records the image's kind word (words - 3); a failed
//   load clears the record so the next mode change loads again;
// - single image: always loaded, nothing recorded.
// A missing or short image is never handed to `load`: ZRK_FW_MISSING.
// Otherwise the non-zero result of deactivate or load, or 0.
int zrk_fw_check_and_load(afe_hal_fw_mode mode, uint16_t words, int (*deactivate)(void),
                          zrk_fw_loader_fn load, bool* already);

// Releases the copy and clears the directory (driver close).
void zrk_fw_release_copy(void);

#ifdef __cplusplus
}
#endif
