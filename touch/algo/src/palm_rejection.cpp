// Palm rejection and blob water rejection. Until they are built no palm is
// ever seen and the conditioned image goes to touch extraction as it is, as
// with both rejections off.
#include "algo/palm_rejection.h"

#include <string.h>

bool palm_rejection(int16_t*, int16_t, const vrex_config_type*) {
    return true;
}

int Blob_Search(const int16_t* Image, uint8_t* Blob_Image, uint8_t* BlobTrackID, int option) {
    constexpr int kMaxLabels = 40;
    if (Image == nullptr || Blob_Image == nullptr || BlobTrackID == nullptr) return 0;
    const int rows = touch_runtime.Row, cols = touch_runtime.Col;
    const int n = rows * cols > VREX_MAX_PIXELS ? 0 : rows * cols;
    int labels = 0;
    for (int i = 0; i < n; ++i) {
        if (Image[i] == 0) continue;
        const int r = i / cols, c = i % cols;
        uint8_t near[4];
        int k = 0;
        auto take = [&](bool inside, int at) {
            if (!inside) return;
            const uint8_t l = Blob_Image[at];
            if (l != 0 && l <= kMaxLabels) near[k++] = l;
        };
        take(c > 0, i - 1);
        take(r > 0, i - cols);
        if (option == 1) {
            take(r > 0 && c > 0, i - cols - 1);
            take(r > 0 && c + 1 < cols, i - cols + 1);
        }
        if (k == 0) {
            ++labels;
            Blob_Image[i] = static_cast<uint8_t>(labels);
            BlobTrackID[labels] = static_cast<uint8_t>(labels);
            if (labels == kMaxLabels) return labels;
            continue;
        }
        uint8_t sets[4];
        uint8_t set = BlobTrackID[near[0]];
        for (int j = 0; j < k; ++j) {
            sets[j] = BlobTrackID[near[j]];
            if (sets[j] < set) set = sets[j];
        }
        for (int j = 0; j < k; ++j) {
            if (sets[j] == set) continue;
            for (int l = 1; l <= labels; ++l)
                if (BlobTrackID[l] == sets[j]) BlobTrackID[l] = set;
        }
        Blob_Image[i] = set;
    }
    return labels;
}

void vrex_palm_rejection_reset(void) {
    touch_runtime.palm_state = NO_EVENT;
}

int Panel_data_process_G(signal_conditioning_instance_type*,
                         signal_conditioning_output_type* sc_output, int16_t* image, int16_t*,
                         const vrex_config_type*) {
    if (sc_output != nullptr && sc_output->output_image != nullptr && image != nullptr)
        memcpy(sc_output->output_image, image, size_t{touch_runtime.PixelNum} * sizeof(int16_t));
    return 0;
}
