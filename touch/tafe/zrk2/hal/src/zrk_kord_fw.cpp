// Kord firmware container and loader.
//
// The host's blob is parsed into a staging copy; only a blob that passes every
// check replaces the kept copy and the directory, so a bad download never
// costs the image the controller is running from.
#define TOUCH_LOG_TAG "[HAL] : "

#include <string.h>

#include <mutex>

#include "common/kyt_debug_trace.h"
#include "osal/mm_memory.h"
#include "common/touch_log.h"
#include "hal/zrk_kord_fw.h"

static_assert(sizeof(afe_hal_per_fw_info) == ZRK_FW_RECORD_BYTES,
              "directory slot is the 16-byte record");

afe_hal_fw_info firmware;
uint16_t* fw_image = nullptr;
uint32_t fw_image_words = 0;

namespace {

constexpr uint8_t kTraceFile = 5;
constexpr uint16_t kTraceWrongFw = 32;
constexpr uint16_t kTraceNoMemory = 33;
constexpr uint16_t kTraceNoFwInfo = 34;
constexpr uint16_t kTraceNoMemorySingleInContainer = 50;
constexpr uint16_t kTraceNoMemorySingle = 51;
// Record offsets reach at most start_offset + size words.
constexpr size_t kMaxDataBytes = 2u * (0xFFFFu + 0xFFFFu);

std::recursive_mutex& fw_mutex() {
    static std::recursive_mutex m;
    return m;
}

uint16_t rd16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t rd32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool has_container_header(const uint8_t* blob, size_t size) {
    return size >= 4 && rd16(blob) == ZRK_FW_HEADER_ID1 && rd16(blob + 2) == ZRK_FW_HEADER_ID2;
}

// Trace code of the checksum check, by flag.
uint16_t checksum_trace_code(uint16_t flag) {
    static const uint16_t codes[16] = {0,  35, 36, 37, 38, 41, 44, 47,
                                       39, 42, 45, 48, 40, 43, 46, 49};
    return flag < 16 ? codes[flag] : 0;
}

void reject_wrong_fw() {
    TLOG(TOUCH_LOG_ERR, "Wrong FW received from host.. exiting");
    KytDebugTrace(KYT_AREA_AFE, kTraceFile, kTraceWrongFw);
}

// 0 when rec's data lies inside `words` words of `data` and its checksum matches.
int check_record(const afe_hal_per_fw_info* rec, const uint16_t* data, uint32_t words,
                 uint16_t code) {
    bool ok = data != nullptr && static_cast<uint32_t>(rec->start_offset) + rec->size <= words &&
              CalcChksum(reinterpret_cast<const uint8_t*>(data + rec->start_offset), rec->size,
                         rec->checksum) == 0xFFFFFFFFu;
    if (ok) return 0;
    TLOG(TOUCH_LOG_ERR, "There is an error in copying the Firmware");
    KytDebugTrace(KYT_AREA_AFE, kTraceFile, code);
    return ZRK_FW_EFW;
}

// Allocates `alloc_bytes` (zeroed) and copies `copy_bytes` of src into it.
uint16_t* make_copy(const uint8_t* src, size_t copy_bytes, size_t alloc_bytes) {
    auto* p = static_cast<uint16_t*>(MM_MALLOC(alloc_bytes));
    if (p == nullptr) return nullptr;
    memset(p, 0, alloc_bytes);
    if (copy_bytes > 0) memcpy(p, src, copy_bytes);
    return p;
}

// Installs a validated copy under the lock and frees the one it replaces.
void install(uint16_t* copy, uint32_t words, uint16_t mul_fw, const afe_hal_fw_info* dir) {
    uint16_t* old;
    {
        std::lock_guard<std::recursive_mutex> g(fw_mutex());
        old = fw_image;
        fw_image = copy;
        fw_image_words = words;
        if (dir != nullptr) firmware = *dir;
        firmware.mul_fw = mul_fw;
        // The controller holds an image of the old copy.
        firmware.current_supported_firmware = 0;
    }
    if (old != nullptr) MM_FREE(old);
}

int load_container(uint16_t mul_fw, const uint8_t* blob, size_t size) {
    if (size < ZRK_FW_HEADER_BYTES || !has_container_header(blob, size)) {
        reject_wrong_fw();
        return ZRK_FW_EFW;
    }
    const uint16_t header_size = rd16(blob + 4);
    const uint16_t num_of_binaries = rd16(blob + 6);
    if (header_size < ZRK_FW_HEADER_BYTES || header_size >= size) {
        reject_wrong_fw();
        return ZRK_FW_EFW;
    }
    size_t data_bytes = size - header_size;
    if (data_bytes > kMaxDataBytes) data_bytes = kMaxDataBytes;
    const uint32_t words = static_cast<uint32_t>(data_bytes / 2);
    uint16_t* copy = make_copy(blob + header_size, data_bytes, (data_bytes + 1) & ~size_t{1});
    if (copy == nullptr) {
        TLOG(TOUCH_LOG_ERR, "Cannot allocate Memory");
        KytDebugTrace(KYT_AREA_AFE, kTraceFile, kTraceNoMemory);
        return ZRK_FW_EFW;
    }

    // Slots no record names are cleared: their offsets meant the old copy.
    afe_hal_fw_info dir{};
    int result = 0;
    for (uint32_t i = 0; i < num_of_binaries; ++i) {
        const size_t at = ZRK_FW_HEADER_BYTES + ZRK_FW_RECORD_BYTES * i;
        if (result != 0 || at + ZRK_FW_RECORD_BYTES > header_size ||
            rd16(blob + at) != ZRK_FW_RECORD_TAG) {
            TLOG(TOUCH_LOG_ERR, "Cannot find FW Info.. exiting");
            KytDebugTrace(KYT_AREA_AFE, kTraceFile, kTraceNoFwInfo);
            MM_FREE(copy);
            return ZRK_FW_EFW;
        }
        afe_hal_per_fw_info rec{};
        rec.tag = rd16(blob + at);
        rec.flag = rd16(blob + at + 2);
        rec.start_offset = rd16(blob + at + 4);
        rec.end_offset = rd16(blob + at + 6);
        rec.size = rd16(blob + at + 8);
        rec.checksum = rd32(blob + at + 12);
        if (rec.flag < 1 || rec.flag > 15) continue;
        if (check_record(&rec, copy, words, checksum_trace_code(rec.flag)) != 0) {
            result = ZRK_FW_EFW;
            continue;
        }
        for (int k = 0; k < MAX_FW; ++k) {
            if (rec.flag & (1u << k)) dir.firmware[k] = rec;
        }
    }
    if (result != 0) {
        MM_FREE(copy);
        return result;
    }
    install(copy, words, mul_fw, &dir);
    return 0;
}

int load_single(const uint8_t* blob, size_t size) {
    const uint8_t* src = blob;
    size_t avail = size;
    uint16_t trace_code = kTraceNoMemorySingle;
    if (size >= ZRK_FW_HEADER_BYTES && has_container_header(blob, size)) {
        const uint16_t header_size = rd16(blob + 4);
        if (header_size < ZRK_FW_HEADER_BYTES || header_size > size) {
            reject_wrong_fw();
            return ZRK_FW_EFW;
        }
        src = blob + header_size;
        avail = size - header_size;
        trace_code = kTraceNoMemorySingleInContainer;
    }
    const size_t bytes =
        avail < 2u * ZRK_FW_SINGLE_IMAGE_WORDS ? avail : 2u * ZRK_FW_SINGLE_IMAGE_WORDS;
    if (bytes < 2) {
        reject_wrong_fw();
        return ZRK_FW_EFW;
    }
    // A shorter image is zero-filled; loads longer than what was delivered
    // are refused by zrk_fw_get_image.
    uint16_t* copy = make_copy(src, bytes, 2u * ZRK_FW_SINGLE_IMAGE_WORDS);
    if (copy == nullptr) {
        TLOG(TOUCH_LOG_ERR, "Cannot allocate Memory");
        KytDebugTrace(KYT_AREA_AFE, kTraceFile, trace_code);
        return ZRK_FW_EFW;
    }
    install(copy, static_cast<uint32_t>(bytes / 2), 0, nullptr);
    return 0;
}

}  // namespace

uint32_t CalcChksum(const uint8_t* data, uint32_t size_words, uint32_t checksum) {
    uint32_t sum = 0;
    const size_t bytes = 2u * static_cast<size_t>(size_words);
    for (size_t i = 0; i < bytes; ++i) sum += data[i];
    return checksum + ~sum;
}

int check_fw_checksum(const afe_hal_per_fw_info* rec, uint16_t code) {
    if (rec == nullptr) return ZRK_FW_EFW;
    std::lock_guard<std::recursive_mutex> g(fw_mutex());
    return check_record(rec, fw_image, fw_image_words, code);
}

int prepareToLoadfirmwareIn_init6(uint32_t mul_fw, const uint8_t* fwimage, size_t fwsize) {
    TLOG(TOUCH_LOG_MED,
         "Copy firmware to static var fw_image, so when mcu.init(), you have the fw ready");
    if (fwimage == nullptr) fwsize = 0;
    const auto mul = static_cast<uint16_t>(mul_fw & 0xFFFFu);
    return mul != 0 ? load_container(mul, fwimage, fwsize) : load_single(fwimage, fwsize);
}

void prepareToLoadfirmwareonresume(void) {
    std::lock_guard<std::recursive_mutex> g(fw_mutex());
    if (firmware.mul_fw != 0) firmware.current_supported_firmware = 0;
}

void zrk_fw_lock(void) {
    fw_mutex().lock();
}
void zrk_fw_unlock(void) {
    fw_mutex().unlock();
}

int zrk_fw_get_image(afe_hal_fw_mode mode, uint16_t words, uint16_t** image) {
    if (image != nullptr) *image = nullptr;
    std::lock_guard<std::recursive_mutex> g(fw_mutex());
    if (image == nullptr || fw_image == nullptr || words == 0) return ZRK_FW_MISSING;
    uint32_t start = 0;
    uint32_t size = fw_image_words;
    if (firmware.mul_fw != 0) {
        if (static_cast<int>(mode) < 0 || static_cast<int>(mode) >= MAX_FW) return ZRK_FW_MISSING;
        const afe_hal_per_fw_info& slot = firmware.firmware[mode];
        start = slot.start_offset;
        size = slot.size;
    }
    if (size < words || start + words > fw_image_words) return ZRK_FW_MISSING;
    *image = fw_image + start;
    return 0;
}

bool zrk_fw_is_container(void) {
    std::lock_guard<std::recursive_mutex> g(fw_mutex());
    return firmware.mul_fw != 0;
}

bool zrk_fw_has_image(afe_hal_fw_mode mode, uint16_t words) {
    uint16_t* image = nullptr;
    return zrk_fw_get_image(mode, words, &image) == 0;
}

int zrk_fw_check_and_load(afe_hal_fw_mode mode, uint16_t words, int (*deactivate)(void),
                          zrk_fw_loader_fn load, bool* already) {
    if (already != nullptr) *already = false;
    std::lock_guard<std::recursive_mutex> g(fw_mutex());
    const bool container = firmware.mul_fw != 0;
    if (container && static_cast<int>(mode) >= 0 && static_cast<int>(mode) < MAX_FW &&
        (firmware.current_supported_firmware & (1u << mode)) != 0) {
        if (already != nullptr) *already = true;
        return 0;
    }
    uint16_t* image = nullptr;
    if (load == nullptr || zrk_fw_get_image(mode, words, &image) != 0) return ZRK_FW_MISSING;
    if (container && deactivate != nullptr) {
        const int r = deactivate();
        if (r != 0) return r;
    }
    const int r = load(image, words);
    if (container) firmware.current_supported_firmware = r == 0 ? image[words - 3] : 0;
    return r;
}

void zrk_fw_release_copy(void) {
    uint16_t* old;
    {
        std::lock_guard<std::recursive_mutex> g(fw_mutex());
        old = fw_image;
        fw_image = nullptr;
        fw_image_words = 0;
        firmware = afe_hal_fw_info{};
    }
    if (old != nullptr) MM_FREE(old);
}
