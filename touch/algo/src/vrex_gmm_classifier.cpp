// Finger-count classifier: the read-outs and the switched-off path. Without
// trained networks no blob is evaluated, the status reads false and the
// likelihoods stay zero.
#include "algo/vrex_gmm_classifier.h"

namespace {

float GMM_likelihoods[VREX_GMM_MAX_BLOBS * VREX_GMM_FINGER_COUNTS];
float max_neuralnet_combined_log_probabilities = 0.0f;
bool bResultsAvailable = false;

}  // namespace

int vrex_gmm_process(const mlev_t* pML, gmm_internal_obj_t* intObj, const int32_t* input,
                     const int32_t* tvec, int32_t maxVal, bool initHistory,
                     const vrex_config_neural_network_type* neural,
                     const vrex_config_neural_network_type* neural_lgt) {
    (void)pML;
    (void)intObj;
    (void)input;
    (void)tvec;
    (void)maxVal;
    (void)initHistory;
    (void)neural;
    (void)neural_lgt;
    bResultsAvailable = false;
    return 0;
}

float* vrex_gmm_likelihoods(void) {
    return GMM_likelihoods;
}

bool vrex_gmm_procStatus(void) {
    return bResultsAvailable;
}

float* vrex_Get_NeuralNet_Combined_Log_Probabilities(void) {
    return &max_neuralnet_combined_log_probabilities;
}
