// Kord firmware container and loader: what the host may hand over, what is
// kept, and what the model code is allowed to load from it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "dak/dak_hooks.h"
#include "rovo/rovo_hooks.h"
#include "hal/zrk_kord_fw.h"

namespace {

// One firmware record in the order tag, flag, start, size, checksum. Start and size count 16-bit
// words. Rows use positional initialisers and leave off the checksum unless they want a wrong one.
struct Rec {
    uint16_t tag = ZRK_FW_RECORD_TAG;
    uint16_t flag = 1;
    uint16_t start = 0;
    uint16_t size = 0;
    int32_t checksum = -1;  // -1: the correct byte sum
};

// Stores low byte first: 0xBEEE becomes EE BE. The caller must leave room for two bytes at the
// given offset.
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Adds up the two bytes of each word, so 0x0102 contributes 3. The end is computed in 32 bits and
// the loop also stops at the end of the data, which lets a test describe a record larger than its
// data without reading outside the vector.
uint32_t byte_sum(const std::vector<uint16_t>& data, uint16_t start, uint16_t size) {
    uint32_t s = 0;
    for (uint32_t i = start; i < static_cast<uint32_t>(start) + size && i < data.size(); ++i)
        s += (data[i] & 0xFF) + (data[i] >> 8);
    return s;
}

// A container: header, records, then the image data words.
std::vector<uint8_t> container(const std::vector<Rec>& recs, const std::vector<uint16_t>& data,
                               int header_size = -1) {
    // The natural header is 8 bytes plus 16 for each record, 24 for one record. An explicit
    // header_size changes what the header claims and may add padding, but it never makes the
    // records and the data overlap: with a claim of 8 and one record, the data still begins at
    // byte 24.
    const size_t hs = header_size < 0 ? 8 + 16 * recs.size() : static_cast<size_t>(header_size);
    std::vector<uint8_t> b(std::max(hs, 8 + 16 * recs.size()) + 2 * data.size(), 0);
    put16(b, 0, ZRK_FW_HEADER_ID1);
    put16(b, 2, ZRK_FW_HEADER_ID2);
    put16(b, 4, static_cast<uint16_t>(hs));
    put16(b, 6, static_cast<uint16_t>(recs.size()));
    for (size_t i = 0; i < recs.size(); ++i) {
        const size_t at = 8 + 16 * i;
        const Rec& r = recs[i];
        put16(b, at, r.tag);
        put16(b, at + 2, r.flag);
        put16(b, at + 4, r.start);
        // The inclusive last word. For start 0 and size 0 the cast wraps it to 0xFFFF.
        put16(b, at + 6, static_cast<uint16_t>(r.start + r.size - 1));
        put16(b, at + 8, r.size);
        const uint32_t cs =
            r.checksum < 0 ? byte_sum(data, r.start, r.size) : static_cast<uint32_t>(r.checksum);
        // The 32-bit checksum is split with its low half first. Bytes 10 and 11 of the record are
        // not written and stay zero.
        put16(b, at + 12, static_cast<uint16_t>(cs));
        put16(b, at + 14, static_cast<uint16_t>(cs >> 16));
    }
    // Measured from the back, so padding from a large header_size ends up before the data.
    const size_t data_at = b.size() - 2 * data.size();
    for (size_t i = 0; i < data.size(); ++i) put16(b, data_at + 2 * i, data[i]);
    return b;
}

// Image words: word i = base + i, with an image-kind word 3 from the end.
std::vector<uint16_t> image(size_t words, uint16_t base, uint16_t kind) {
    std::vector<uint16_t> w(words);
    for (size_t i = 0; i < words; ++i) w[i] = static_cast<uint16_t>(base + i);
    // For 32 words the kind is word 29. The model loader records this word after a load, so tests
    // choose it to match the record's flag. Images under three words have no kind word.
    if (words >= 3) w[words - 3] = kind;
    return w;
}

// A mul of 0 takes the blob as a single image, and the non-zero values used here take it as a
// container with a directory. The size passed on is in bytes.
int download(uint32_t mul, const std::vector<uint8_t>& blob) {
    return prepareToLoadfirmwareIn_init6(mul, blob.data(), blob.size());
}

// The kept image and its directory are globals that outlive a test, so both ends release them.
// TearDown disarms the heap failure first, so none stays armed for the next test.
class KordFw : public ::testing::Test {
  protected:
    void SetUp() override {
        zrk_fw_release_copy();
        dak_hook_log_clear();
    }
    void TearDown() override {
        rovo_hook_fail_disarm_all();
        zrk_fw_release_copy();
    }
    static size_t logged(const char* text) { return dak_hook_log_count(text, 3); }
};

// Each text belongs to a different stage of the check, so the counts in the table tell where a
// blob was turned down and not merely that it was.
constexpr const char* kWrong = "[HAL] : Wrong FW received from host.. exiting";
constexpr const char* kNoInfo = "[HAL] : Cannot find FW Info.. exiting";
constexpr const char* kCopyErr = "[HAL] : There is an error in copying the Firmware";

// Covers each check on a container, with the status and the number of times each message is
// logged. Result 9 is a rejection and 0 an acceptance.
TEST_F(KordFw, ContainerAcceptAndRejectTable) {
    const std::vector<uint16_t> data = image(64, 0x100, 3);
    struct Case {
        std::string name;
        std::vector<uint8_t> blob;
        int result;
        size_t wrong, noinfo, copyerr;
    };
    auto bad_id2 = container({{ZRK_FW_RECORD_TAG, 3, 0, 64}}, data);
    put16(bad_id2, 2, 0xBEEE);
    auto truncated = container({{ZRK_FW_RECORD_TAG, 1, 0, 64}}, data);
    // Ten bytes are the last five words, so the record's 64 words now run past the 59 that remain.
    truncated.resize(truncated.size() - 10);
    // The header claims 200 bytes while the blob ends at 100.
    auto beyond = container({{ZRK_FW_RECORD_TAG, 1, 0, 1}}, {}, 200);
    beyond.resize(100);
    auto short_hdr = container({}, data);
    // Six bytes cannot hold the 8-byte header, although both ids in it are right.
    short_hdr.resize(6);
    // The records with flags 0 and 16 carry a wrong checksum of 7 and pass only because they are
    // skipped. A bad record followed by another logs the missing-info text too, while a bad sole
    // record logs just the copy error. In the row with start 40, the record ends at word 104 of
    // 64. Size 0 is accepted as long as the checksum is 0 as well.
    const std::vector<Case> cases = {
        {"flag 3, good checksum", container({{ZRK_FW_RECORD_TAG, 3, 0, 64}}, data), 0, 0, 0, 0},
        {"header_id2 0xBEEE", bad_id2, 9, 1, 0, 0},
        {"flags 0 and 16 skipped",
         container({{ZRK_FW_RECORD_TAG, 0, 0, 64, 7},
                    {ZRK_FW_RECORD_TAG, 16, 0, 64, 7},
                    {ZRK_FW_RECORD_TAG, 1, 0, 64}},
                   data),
         0, 0, 0, 0},
        {"bad checksum in first of two",
         container({{ZRK_FW_RECORD_TAG, 1, 0, 32, 5}, {ZRK_FW_RECORD_TAG, 2, 32, 32}}, data), 9, 0,
         1, 1},
        {"bad checksum in only record", container({{ZRK_FW_RECORD_TAG, 1, 0, 64, 5}}, data), 9, 0,
         0, 1},
        {"size 0, checksum 0", container({{ZRK_FW_RECORD_TAG, 1, 0, 0, 0}}, data), 0, 0, 0, 0},
        {"size 0, checksum 1", container({{ZRK_FW_RECORD_TAG, 1, 0, 0, 1}}, data), 9, 0, 0, 1},
        {"wrong record tag", container({{0xBEAE, 1, 0, 64}}, data), 9, 0, 1, 0},
        {"blob shorter than the header", short_hdr, 9, 1, 0, 0},
        {"header_size below 8", container({}, data, 4), 9, 1, 0, 0},
        {"header_size beyond the blob", beyond, 9, 1, 0, 0},
        {"records beyond header_size", container({{ZRK_FW_RECORD_TAG, 1, 0, 64}}, data, 8), 9, 0, 1,
         0},
        {"image beyond the data", container({{ZRK_FW_RECORD_TAG, 1, 40, 64}}, data), 9, 0, 0, 1},
        {"size beyond the data", container({{ZRK_FW_RECORD_TAG, 1, 0, 0xFFFF}}, data), 9, 0, 0, 1},
        {"truncated blob", truncated, 9, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the image of an accepted row would still be there when a later rejected
        // row expects a null pointer.
        zrk_fw_release_copy();
        dak_hook_log_clear();
        EXPECT_EQ(download(1, c.blob), c.result);
        EXPECT_EQ(logged(kWrong), c.wrong);
        EXPECT_EQ(logged(kNoInfo), c.noinfo);
        EXPECT_EQ(logged(kCopyErr), c.copyerr);
        // With no earlier image to keep, a rejection leaves no pointer and no container mode
        // behind.
        if (c.result != 0) {
            EXPECT_EQ(fw_image, nullptr);
            EXPECT_EQ(firmware.mul_fw, 0);
        }
    }
    // A null pointer is rejected even though the length claims 100 bytes.
    EXPECT_EQ(prepareToLoadfirmwareIn_init6(1, nullptr, 100), 9);
    EXPECT_EQ(fw_image, nullptr);
}

// The flag is a bit set in which one record can serve several modes: 3 fills the active and idle
// slots, 12 the two touch-to-wake slots. The last record, flag 8, then overwrites one of those
// two.
TEST_F(KordFw, RecordsFillTheSlotsOfTheirFlags) {
    const std::vector<uint16_t> data = image(96, 0x200, 0);
    ASSERT_EQ(download(7, container({{ZRK_FW_RECORD_TAG, 3, 0, 32},
                                     {ZRK_FW_RECORD_TAG, 12, 32, 32},
                                     {ZRK_FW_RECORD_TAG, 8, 64, 32}},
                                    data)),
              0);
    // The value from the host is kept as given, not reduced to 0 or 1.
    EXPECT_EQ(firmware.mul_fw, 7);
    EXPECT_EQ(firmware.firmware[ACTIVE_FW].start_offset, 0);
    EXPECT_EQ(firmware.firmware[IDLE_FW].start_offset, 0);
    EXPECT_EQ(firmware.firmware[TTW_PSI_FW].start_offset, 32);
    EXPECT_EQ(firmware.firmware[TTW_SCI_FW].start_offset, 64);  // the later record wins
    EXPECT_EQ(firmware.firmware[ACTIVE_FW].size, 32);
    EXPECT_EQ(firmware.firmware[ACTIVE_FW].tag, ZRK_FW_RECORD_TAG);
    EXPECT_EQ(firmware.firmware[ACTIVE_FW].checksum, byte_sum(data, 0, 32));
    ASSERT_NE(fw_image, nullptr);
    // The copy holds the data words of all records without the header, so start offsets index it
    // directly.
    EXPECT_EQ(fw_image_words, 96u);
    EXPECT_EQ(std::memcmp(fw_image, data.data(), 2 * data.size()), 0);
}

TEST_F(KordFw, RejectedDownloadKeepsThePreviousImage) {
    const std::vector<uint16_t> good = image(64, 0x300, 1);
    ASSERT_EQ(download(1, container({{ZRK_FW_RECORD_TAG, 1, 0, 64}}, good)), 0);
    // Pointer, directory and content are each compared below, because a copy made in place would
    // keep the pointer and still destroy the image.
    uint16_t* kept = fw_image;
    const afe_hal_fw_info dir = firmware;

    // In the first blob a valid idle record precedes a bad one, so a loader that filled slots
    // while still checking would leave a changed directory. In the second, 10 + 64 words exceed
    // the 64 delivered. The third is too short for a header.
    const std::vector<std::vector<uint8_t>> rejected = {
        container({{ZRK_FW_RECORD_TAG, 2, 0, 64}, {ZRK_FW_RECORD_TAG, 1, 0, 64, 9}},
                  image(64, 0x900, 2)),
        container({{ZRK_FW_RECORD_TAG, 1, 10, 64}}, image(64, 0x900, 2)),
        std::vector<uint8_t>(5, 0xFF),
    };
    for (const auto& blob : rejected) {
        EXPECT_EQ(download(1, blob), 9);
        EXPECT_EQ(fw_image, kept);
        EXPECT_EQ(std::memcmp(&firmware, &dir, sizeof dir), 0);
        EXPECT_EQ(std::memcmp(fw_image, good.data(), 2 * good.size()), 0);
    }
    // A failed allocation is a rejection too.
    rovo_hook_fail(ROVO_FAIL_HEAP, 1);
    // The container itself is valid, so the armed heap failure is the sole reason for the
    // rejection.
    EXPECT_EQ(download(1, container({{ZRK_FW_RECORD_TAG, 1, 0, 64}}, image(64, 0x900, 2))), 9);
    EXPECT_EQ(logged("[HAL] : Cannot allocate Memory"), 1u);
    EXPECT_EQ(fw_image, kept);
    // So is a rejected single image.
    EXPECT_EQ(prepareToLoadfirmwareIn_init6(0, nullptr, 0), 9);
    EXPECT_EQ(fw_image, kept);
    // The mode still describes the kept image; taking over the 0 of the rejected call would make
    // later loads treat a container as a single image.
    EXPECT_EQ(firmware.mul_fw, 1);
}

// The first container fills all four slots with flag 15 and the second brings one record. Slots it
// does not name must drop to size 0 rather than keep offsets from the larger image: the old size
// of 64 would run past the 16 words now held.
TEST_F(KordFw, NewContainerReplacesTheWholeDirectory) {
    ASSERT_EQ(download(1, container({{ZRK_FW_RECORD_TAG, 15, 0, 64}}, image(64, 0x300, 15))), 0);
    ASSERT_EQ(download(1, container({{ZRK_FW_RECORD_TAG, 1, 0, 16}}, image(16, 0x500, 1))), 0);
    EXPECT_EQ(firmware.firmware[ACTIVE_FW].size, 16);
    // The old slots pointed into the replaced copy.
    EXPECT_EQ(firmware.firmware[IDLE_FW].size, 0);
    EXPECT_EQ(firmware.firmware[TTW_SCI_FW].size, 0);
}

TEST_F(KordFw, SingleImage) {
    // Longer than an image: the first 20,480 bytes are kept.
    std::vector<uint8_t> big(30000);
    // Neighbouring bytes differ, so a copy that starts at the wrong offset does not compare equal.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
    ASSERT_EQ(download(0, big), 0);
    EXPECT_EQ(firmware.mul_fw, 0);
    // 20,480 bytes are 10,240 words; the rest of the 30,000 bytes is dropped without an error.
    EXPECT_EQ(fw_image_words, ZRK_FW_SINGLE_IMAGE_WORDS);
    EXPECT_EQ(std::memcmp(fw_image, big.data(), 20480), 0);

    // A container header is skipped and the directory is left alone.
    ASSERT_EQ(download(1, container({{ZRK_FW_RECORD_TAG, 3, 0, 8}}, image(8, 1, 1))), 0);
    const afe_hal_fw_info dir = firmware;
    const std::vector<uint16_t> words = image(100, 0x4000, 0);
    // The record's checksum is given as 0, which is wrong for this data, and the download still
    // succeeds: in single-image mode the records are passed over together with the header.
    ASSERT_EQ(download(0, container({{ZRK_FW_RECORD_TAG, 1, 0, 100, 0}}, words)), 0);
    EXPECT_EQ(firmware.mul_fw, 0);
    // The slots still describe the earlier container, so they mean nothing while mul_fw is 0.
    EXPECT_EQ(std::memcmp(firmware.firmware, dir.firmware, sizeof dir.firmware), 0);
    EXPECT_EQ(fw_image_words, 100u);
    EXPECT_EQ(std::memcmp(fw_image, words.data(), 200), 0);

    // A short image is zero-filled, and only what was delivered may be loaded.
    std::vector<uint8_t> h(2 * 8192, 0x5A);
    ASSERT_EQ(download(0, h), 0);
    EXPECT_EQ(fw_image_words, 8192u);
    EXPECT_EQ(fw_image[8191], 0x5A5A);
    // Reading past the 8,192 delivered words is valid here because the buffer has the full
    // single-image size.
    EXPECT_EQ(fw_image[8192], 0);
    EXPECT_EQ(fw_image[ZRK_FW_SINGLE_IMAGE_WORDS - 1], 0);
    uint16_t* img = nullptr;
    EXPECT_EQ(zrk_fw_get_image(ACTIVE_FW, 8192, &img), 0);
    EXPECT_EQ(img, fw_image);
    // The buffer is large enough for 10,240 words, but the limit is the delivered count. The
    // pointer was set by the call before, so null shows that a refusal clears it.
    EXPECT_EQ(zrk_fw_get_image(ACTIVE_FW, 10240, &img), ZRK_FW_MISSING);
    EXPECT_EQ(img, nullptr);

    // Nothing to keep: rejected.
    const std::vector<std::vector<uint8_t>> empty = {{}, {0x12}, container({}, {}, 8)};
    for (const auto& blob : empty) EXPECT_EQ(download(0, blob), 9);
    EXPECT_EQ(fw_image_words, 8192u);
}

// In container mode, forgetting the recorded image makes the next check load it again after a
// resume. In single-image mode the recorded value stays untouched.
TEST_F(KordFw, ResumeForgetsOnlyAContainerImage) {
    ASSERT_EQ(download(1, container({{ZRK_FW_RECORD_TAG, 1, 0, 16}}, image(16, 1, 1))), 0);
    firmware.current_supported_firmware = 1;
    prepareToLoadfirmwareonresume();
    EXPECT_EQ(firmware.current_supported_firmware, 0);

    ASSERT_EQ(download(0, std::vector<uint8_t>(64, 1)), 0);
    firmware.current_supported_firmware = 4;
    prepareToLoadfirmwareonresume();
    EXPECT_EQ(firmware.current_supported_firmware, 4);
}

TEST_F(KordFw, Checksum) {
    const uint8_t bytes[] = {0x01, 0x02, 0xFF, 0x10};
    // The result is 0xFFFFFFFF plus the expected sum minus the actual one, modulo 2^32, so all
    // ones means a match. The four bytes sum to 1 + 2 + 255 + 16 = 0x112. One too many wraps to 0,
    // and zero words with an expected 7 give 6.
    EXPECT_EQ(CalcChksum(bytes, 2, 0x112), 0xFFFFFFFFu);
    EXPECT_EQ(CalcChksum(bytes, 2, 0x113), 0u);
    EXPECT_EQ(CalcChksum(bytes, 0, 7), 0xFFFFFFFFu + 7u);

    ASSERT_EQ(download(1, container({{ZRK_FW_RECORD_TAG, 1, 0, 16}}, image(16, 9, 1))), 0);
    EXPECT_EQ(check_fw_checksum(&firmware.firmware[ACTIVE_FW], 35), 0);
    afe_hal_per_fw_info beyond = firmware.firmware[ACTIVE_FW];
    // Words 10 to 25 of a 16-word image: the range is refused before the sum could matter.
    beyond.start_offset = 10;
    EXPECT_EQ(check_fw_checksum(&beyond, 35), 9);
    EXPECT_EQ(logged(kCopyErr), 1u);
}

// What the model code is handed when it loads an image for a mode.
struct LoadLog {
    std::vector<std::vector<uint16_t>> loads;
    int result = 0;
    int deactivations = 0;
};
// Global because the loader takes plain function pointers, which cannot carry a test object.
LoadLog g_load;

// Copies the words rather than the pointer, so they can still be compared after the image has been
// replaced. The return value is set by the test to play a failing load.
int record_load(uint16_t* img, uint16_t words) {
    g_load.loads.emplace_back(img, img + words);
    return g_load.result;
}
int record_deactivate() {
    ++g_load.deactivations;
    return 0;
}

// Walks the loader through its outcomes in one sequence. The counts of loads and deactivations add
// up from step to step, so moving a step changes the numbers expected after it.
TEST_F(KordFw, ModelLoadsOnlyPresentImagesAndRecordsOnlySuccess) {
    g_load = {};
    constexpr uint16_t kWords = 32;
    std::vector<uint16_t> data = image(kWords, 0x10, /*kind=*/1);
    const std::vector<uint16_t> idle = image(kWords, 0x20, /*kind=*/2);
    // Both images travel in one container, the idle one starting at word 32.
    data.insert(data.end(), idle.begin(), idle.end());
    ASSERT_EQ(download(1, container({{ZRK_FW_RECORD_TAG, 1, 0, kWords},
                                     {ZRK_FW_RECORD_TAG, 2, kWords, kWords - 1}},
                                    data)),
              0);
    bool already = true;

    // Active: loaded and recorded by its kind word.
    EXPECT_EQ(zrk_fw_check_and_load(ACTIVE_FW, kWords, record_deactivate, record_load, &already),
              0);
    EXPECT_FALSE(already);
    ASSERT_EQ(g_load.loads.size(), 1u);
    EXPECT_EQ(g_load.loads[0], image(kWords, 0x10, 1));
    EXPECT_EQ(g_load.deactivations, 1);
    // The recorded value is the kind word of the image itself, word 29 here.
    EXPECT_EQ(firmware.current_supported_firmware, 1);

    // Loaded already: nothing happens.
    EXPECT_EQ(zrk_fw_check_and_load(ACTIVE_FW, kWords, record_deactivate, record_load, &already),
              0);
    EXPECT_TRUE(already);
    EXPECT_EQ(g_load.loads.size(), 1u);

    // The idle slot is one word short of a whole image; no slot for touch-to-wake.
    EXPECT_EQ(zrk_fw_check_and_load(IDLE_FW, kWords, record_deactivate, record_load, &already),
              ZRK_FW_MISSING);
    EXPECT_EQ(zrk_fw_check_and_load(TTW_SCI_FW, kWords, record_deactivate, record_load, &already),
              ZRK_FW_MISSING);
    EXPECT_EQ(g_load.loads.size(), 1u);
    // A missing image is noticed before the deactivation callback runs, so the firmware now in
    // place stays active and recorded.
    EXPECT_EQ(g_load.deactivations, 1);
    EXPECT_EQ(firmware.current_supported_firmware, 1);

    // A failed load is not recorded, so the next need loads again.
    firmware.current_supported_firmware = 0;
    g_load.result = 2;
    // The loader hands back the callback's own error. A failed attempt still reaches the callback
    // and is counted, which is why the total below is 3. Null is accepted for the deactivation
    // callback.
    EXPECT_EQ(zrk_fw_check_and_load(ACTIVE_FW, kWords, nullptr, record_load, &already), 2);
    EXPECT_EQ(firmware.current_supported_firmware, 0);
    g_load.result = 0;
    EXPECT_EQ(zrk_fw_check_and_load(ACTIVE_FW, kWords, nullptr, record_load, &already), 0);
    EXPECT_EQ(g_load.loads.size(), 3u);
    EXPECT_EQ(firmware.current_supported_firmware, 1);

    // No download at all: nothing is loaded.
    zrk_fw_release_copy();
    EXPECT_EQ(zrk_fw_check_and_load(ACTIVE_FW, kWords, nullptr, record_load, &already),
              ZRK_FW_MISSING);
    EXPECT_EQ(g_load.loads.size(), 3u);

    // Single image: loaded whenever asked, never recorded, never past its data.
    ASSERT_EQ(download(0, std::vector<uint8_t>(2 * 8192, 0x11)), 0);
    // Asked for twice and loaded twice, taking the count from 3 to 5, with no call to the
    // deactivation callback although one is given.
    EXPECT_EQ(zrk_fw_check_and_load(IDLE_FW, 8192, record_deactivate, record_load, &already), 0);
    EXPECT_EQ(zrk_fw_check_and_load(IDLE_FW, 8192, record_deactivate, record_load, &already), 0);
    EXPECT_EQ(g_load.loads.size(), 5u);
    EXPECT_EQ(g_load.deactivations, 1);
    EXPECT_EQ(firmware.current_supported_firmware, 0);
    // 10,240 words are more than the 8,192 delivered, so the callback is not reached.
    EXPECT_EQ(zrk_fw_check_and_load(ACTIVE_FW, 10240, nullptr, record_load, &already),
              ZRK_FW_MISSING);
    EXPECT_EQ(g_load.loads.size(), 5u);
}

// Downloads on a host thread while the AFE thread loads: every load sees one
// whole image, never a freed or half-replaced copy.
std::atomic<int> g_torn{0};
// Runs as the load callback. Every downloaded image repeats one value, so any word that differs
// from the first shows a mix of two images.
int check_whole(uint16_t* img, uint16_t words) {
    for (uint16_t i = 1; i < words; ++i)
        if (img[i] != img[0]) g_torn.fetch_add(1);
    return 0;
}

TEST_F(KordFw, DownloadWhileLoading) {
    g_torn = 0;
    auto blob_of = [](uint16_t v) {
        return container({{ZRK_FW_RECORD_TAG, 1, 0, 256}}, std::vector<uint16_t>(256, v));
    };
    ASSERT_EQ(download(1, blob_of(1)), 0);
    std::atomic<bool> done{false};
    std::thread host([&] {
        // 58 downloads, each with its own fill value, so two successive images can never look
        // alike.
        for (uint16_t v = 2; v < 60; ++v) EXPECT_EQ(download(1, blob_of(v)), 0);
        done = true;
    });
    int loads = 0;
    // The second condition guarantees one load even if the host thread finishes before the loop
    // starts.
    while (!done.load() || loads == 0) {
        EXPECT_EQ(zrk_fw_check_and_load(ACTIVE_FW, 256, nullptr, check_whole, nullptr), 0);
        // Clears the record so that the next round does not take the image as loaded already and
        // skip the callback. The directory is shared with the downloading thread, hence the lock.
        zrk_fw_lock();
        firmware.current_supported_firmware = 0;
        zrk_fw_unlock();
        ++loads;
    }
    // Joined before the count is read, and before the atomic captured by the thread goes out of
    // scope.
    host.join();
    EXPECT_EQ(g_torn.load(), 0);
}

}  // namespace
