// Scaling into the unit square, quantisation over the code vectors and the
// Viterbi scoring of an observation string against one four-state model.
#define TOUCH_LOG_TAG "[AUE_UIMG] : "

#include "stroke_scoring.h"

#include <float.h>
#include <stddef.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/kyt_debug_trace.h"
#include "common/touch_log.h"
#include "stroke_models.h"

namespace {

constexpr uint8_t kTraceArea = 0xA1;
constexpr uint8_t kTraceFile = 10;
constexpr int kStates = AUE_STROKE_HMM_STATES;
constexpr int kMaxT = VITERBI_MAX_OBSERVATIONS;
constexpr int kInsertionSortMax = 64;
// Prior, transitions and observations lie one after the other in a model.
constexpr int kUserTables = kStates + kStates * kStates + AUE_STROKE_ALPHABET_SIZE * kStates;
static_assert(offsetof(HMMParamSetFLOAT, vPrior) == 0, "model layout");
static_assert(offsetof(HMMParamSetFLOAT, mTransMat) == sizeof(float) * kStates, "model layout");
static_assert(offsetof(HMMParamSetFLOAT, mSObsMat) == sizeof(float) * (kStates + kStates * kStates),
              "model layout");
static_assert(offsetof(HMMParamSetFLOAT, vectMinMedians) == sizeof(float) * kUserTables,
              "model layout");

// Exits of the scoring that give LEAST_LIKELY, as trace codes.
constexpr uint16_t kExitNoObservations = 51;
constexpr uint16_t kExitFirstUnknown = 59;
constexpr uint16_t kExitLaterUnknown = 110;
constexpr uint16_t kExitSingleObservation = 142;
constexpr uint16_t kExitMedianUnknown = 194;

float LeastLikely(uint16_t code) {
    TLOG(TOUCH_LOG_MED, "LEAST_LIKELY");
    KytDebugTrace_uImg(kTraceArea, kTraceFile, code);
    return LEAST_LIKELY;
}

// x 100, truncated; a user model's values come from the host, so a value no
// unsigned holds (negative, NaN, huge) is pinned instead of converted.
uint32_t Percent(float v) {
    float p = v * 100.0f;
    if (!(p > 0.0f)) return 0;
    if (p >= 4294967040.0f) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(p);
}

float Cost(float probability) {
    return -logf(probability);
}

// A model's prior and transition costs. A zero transition is never taken:
// its cost is infinite, and a sum with it is never below the largest float
// the search starts from (nor is a NaN), so it drops out as the search's
// skip would drop it. A chain whose states lead only to themselves and to
// the next one (as the built-in ones do) is searched over those two alone.
struct ModelCosts {
    float prior[kStates];
    float trans[kStates][kStates];
    bool forward;
};

void ChainCosts(const float* prior, const float (*trans)[kStates], ModelCosts& m) {
    for (int s = 0; s < kStates; ++s) m.prior[s] = Cost(prior[s]);
    m.forward = true;
    for (int i = 0; i < kStates; ++i)
        for (int j = 0; j < kStates; ++j) {
            m.trans[i][j] = trans[i][j] == 0.0f ? INFINITY : Cost(trans[i][j]);
            if (j != i && j != i + 1 && trans[i][j] != 0.0f) m.forward = false;
        }
}

// One state's observation probabilities in ascending order, and the place
// of each character's value in that order.
struct SortedColumn {
    float value[AUE_STROKE_ALPHABET_SIZE];
    uint8_t rank[AUE_STROKE_ALPHABET_SIZE];
};

// True when no value is a NaN or a negative zero: such values are equal
// only when their bits are, so every sort of them gives the same array.
bool Plain(const float* v, int n, int step) {
    for (int i = 0; i < n; ++i)
        if (isnan(v[i * step]) || (v[i * step] == 0.0f && signbit(v[i * step]))) return false;
    return true;
}

void SortColumn(const float (*obs)[kStates], int s, SortedColumn& col) {
    uint8_t order[AUE_STROKE_ALPHABET_SIZE];
    for (int c = 0; c < AUE_STROKE_ALPHABET_SIZE; ++c) {
        int j = c;
        for (; j > 0 && obs[order[j - 1]][s] > obs[c][s]; --j) order[j] = order[j - 1];
        order[j] = static_cast<uint8_t>(c);
    }
    for (int r = 0; r < AUE_STROKE_ALPHABET_SIZE; ++r) {
        col.value[r] = obs[order[r]][s];
        col.rank[order[r]] = static_cast<uint8_t>(r);
    }
}

// The costs of the built-in tables, taken once: the scoring of a detection
// then takes no logarithm of a constant. Their columns sorted once, the
// medians need no sort.
struct BuiltInCosts {
    float obs[STROKE_BUILTIN_MODELS][AUE_STROKE_ALPHABET_SIZE][kStates];
    ModelCosts chain[STROKE_BUILTIN_MODELS];
    SortedColumn sorted[STROKE_BUILTIN_MODELS][kStates];
    bool plain[STROKE_BUILTIN_MODELS];
    BuiltInCosts() {
        for (int m = 0; m < STROKE_BUILTIN_MODELS; ++m) {
            for (int c = 0; c < AUE_STROKE_ALPHABET_SIZE; ++c)
                for (int s = 0; s < kStates; ++s) obs[m][c][s] = Cost(g_ObsmatMatrix[m][c][s]);
            ChainCosts(g_PriorVectors[m], g_TransmatMatrix[m], chain[m]);
            plain[m] = Plain(&g_ObsmatMatrix[m][0][0], AUE_STROKE_ALPHABET_SIZE * kStates, 1);
            for (int s = 0; s < kStates; ++s) SortColumn(g_ObsmatMatrix[m], s, sorted[m][s]);
        }
    }
};

const BuiltInCosts& builtInCosts() {
    static const BuiltInCosts costs;
    return costs;
}

// The costs of the user models scored last, so a model scored at every
// detection takes its logarithms once. An entry is found by the bits of the
// tables it was taken from, so any change of a model takes new costs. One
// caller at a time holds the cache; another meanwhile scores without it.
struct UserCosts {
    float tables[kUserTables];  // prior, transitions, observations
    float obs[AUE_STROKE_ALPHABET_SIZE][kStates];
    ModelCosts chain;
    SortedColumn sorted[kStates];
    bool plain;
};

class UserCostCache {
  public:
    // Holds the cache for one scoring.
    class Use {
      public:
        Use() = default;
        ~Use() {
            if (held_) Cache().busy_.clear(std::memory_order_release);
        }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        // The costs of the model, taken now when they were not known; null
        // when another caller holds the cache.
        const UserCosts* Find(const HMMParamSetFLOAT& model) {
            UserCostCache& c = Cache();
            if (!held_) {
                if (c.busy_.test_and_set(std::memory_order_acquire)) return nullptr;
                held_ = true;
            }
            return c.Lookup(model);
        }

      private:
        bool held_ = false;
    };

  private:
    static UserCostCache& Cache() {
        static UserCostCache cache;
        return cache;
    }
    const UserCosts* Lookup(const HMMParamSetFLOAT& model) {
        // The slots are scored in turn: the entry after the last one found
        // is tried first.
        for (int k = 1; k <= count_; ++k) {
            const int e = (last_ + k) % count_;
            if (memcmp(entry_[e].tables, &model, sizeof(entry_[e].tables)) == 0) {
                last_ = e;
                return &entry_[e];
            }
        }
        const int e = count_ < kEntries ? count_++ : next_;
        next_ = (e + 1) % kEntries;
        last_ = e;
        UserCosts& u = entry_[e];
        memcpy(u.tables, &model, sizeof(u.tables));
        ChainCosts(model.vPrior, model.mTransMat, u.chain);
        for (int c = 0; c < AUE_STROKE_ALPHABET_SIZE; ++c)
            for (int s = 0; s < kStates; ++s) u.obs[c][s] = Cost(model.mSObsMat[c][s]);
        u.plain = Plain(&model.mSObsMat[0][0], AUE_STROKE_ALPHABET_SIZE * kStates, 1);
        for (int s = 0; s < kStates; ++s) SortColumn(model.mSObsMat, s, u.sorted[s]);
        return &u;
    }

    static constexpr int kEntries = AUE_STROKE_USER_SLOTS;
    std::atomic_flag busy_ = ATOMIC_FLAG_INIT;
    int count_ = 0;
    int next_ = 0;
    int last_ = 0;
    UserCosts entry_[kEntries];
};

// The detector's alphabet is '0' + k: a character's index is then its
// distance from '0', the first (and only) place the search would find it.
bool DigitAlphabet(const char* alphabet) {
    static const char kDigits[] =
        "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmno";
    static_assert(sizeof(kDigits) == AUE_STROKE_ALPHABET_SIZE + 1, "alphabet");
    return memcmp(alphabet, kDigits, AUE_STROKE_ALPHABET_SIZE) == 0;
}

int IndexOf(char* alphabet, bool digits, char c) {
    if (!digits) return HMM_find_first_of(alphabet, AUE_STROKE_ALPHABET_SIZE, c);
    const unsigned k = static_cast<unsigned>(static_cast<unsigned char>(c)) - '0';
    return k < AUE_STROKE_ALPHABET_SIZE ? static_cast<int>(k) : -1;
}

// The nearest code vector by a scan of all: the first of the smallest
// distances below the largest float, 0 when there is none.
int NearestByScan(float x, float y, const float* alphabet, int nA) {
    int best = 0;
    float bestDist = FLT_MAX;
    for (int j = 0; j < nA; ++j) {
        float d = EucDist(x, y, alphabet[2 * j], alphabet[2 * j + 1]);
        if (d < bestDist) {
            bestDist = d;
            best = j;
        }
    }
    return best;
}

#if defined(__SSE2__)
// The scan four code vectors at a time: lane l keeps the first smallest of
// vectors l, l + 4, ..., below the largest float (a NaN distance is never
// smaller); the lanes then agree on the smallest distance, lowest index
// first, which is the scan's answer. Element-wise arithmetic in the lanes
// rounds exactly as the scan's does.
int NearestByLanes(float x, float y, const float* cx, const float* cy, int nA) {
    const __m128 px = _mm_set1_ps(x);
    const __m128 py = _mm_set1_ps(y);
    __m128 bestV = _mm_set1_ps(FLT_MAX);
    __m128i bestI = _mm_set1_epi32(-1);
    __m128i idx = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i four = _mm_set1_epi32(4);
    for (int j = 0; j < nA; j += 4) {
        const __m128 dx = _mm_sub_ps(px, _mm_loadu_ps(cx + j));
        const __m128 dy = _mm_sub_ps(py, _mm_loadu_ps(cy + j));
        const __m128 d = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
        const __m128 take = _mm_cmplt_ps(d, bestV);
        bestV = _mm_or_ps(_mm_and_ps(take, d), _mm_andnot_ps(take, bestV));
        const __m128i takeI = _mm_castps_si128(take);
        bestI = _mm_or_si128(_mm_and_si128(takeI, idx), _mm_andnot_si128(takeI, bestI));
        idx = _mm_add_epi32(idx, four);
    }
    alignas(16) float v[4];
    alignas(16) int32_t i[4];
    _mm_store_ps(v, bestV);
    _mm_store_si128(reinterpret_cast<__m128i*>(i), bestI);
    int best = -1;
    float bestDist = FLT_MAX;
    for (int l = 0; l < 4; ++l) {
        if (i[l] < 0) continue;
        if (best < 0 || v[l] < bestDist || (v[l] == bestDist && i[l] < best)) {
            best = i[l];
            bestDist = v[l];
        }
    }
    return best >= 0 ? best : 0;
}
#endif

}  // namespace

float __MAX(const float* pInVector, const int nLength, int nStep) {
    if (nLength <= 0) return -999999.0f;
    float m = pInVector[0];
    for (int i = 1; i < nLength; ++i)
        if (pInVector[i * nStep] > m) m = pInVector[i * nStep];
    return m;
}

float __MIN(const float* pInVector, const int nLength, int nStep) {
    if (nLength <= 0) return -999999.0f;
    float m = FLT_MAX;
    for (int i = 0; i < nLength; ++i)
        if (pInVector[i * nStep] < m) m = pInVector[i * nStep];
    return m;
}

float __MEAN(const float* pInVector, const int nLength, int nStep) {
    if (nLength <= 0) return -999999.0f;
    float sum = 0.0f;
    for (int i = 0; i < nLength; ++i) sum += pInVector[i * nStep];
    return sum / static_cast<float>(nLength);
}

int Compare32(const void* pArg1, const void* pArg2) {
    float a = *static_cast<const float*>(pArg1);
    float b = *static_cast<const float*>(pArg2);
    if (a > b) return 1;
    if (a == b) return 0;
    return -1;
}

float __MEDIAN(float* pInVector, const int nLength) {
    if (nLength <= 0) return 0.0f;
    // Values that Compare32 orders totally and that are all told apart by it
    // (no NaN, no negative zero) come out of any sort alike: the short runs
    // of the scoring are sorted by insertion, anything else by the library.
    bool plain = nLength <= kInsertionSortMax;
    for (int i = 0; plain && i < nLength; ++i)
        plain = !isnan(pInVector[i]) && !(pInVector[i] == 0.0f && signbit(pInVector[i]));
    if (plain) {
        for (int i = 1; i < nLength; ++i) {
            const float v = pInVector[i];
            int j = i;
            for (; j > 0 && pInVector[j - 1] > v; --j) pInVector[j] = pInVector[j - 1];
            pInVector[j] = v;
        }
    } else {
        qsort(pInVector, static_cast<size_t>(nLength), sizeof(float), Compare32);
    }
    if (nLength % 2 == 1) return pInVector[nLength / 2];
    return (pInVector[nLength / 2 - 1] + pInVector[nLength / 2]) / 2.0f;
}

float EucDist(float x1, float y1, float x2, float y2) {
    return (x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2);
}

void imgclr(void* mem, int width, int height, int stride) {
    if (width <= 0 || height <= 0) return;
    uint8_t* row = static_cast<uint8_t*>(mem);
    for (int r = 0; r < height; ++r)
        memset(row + static_cast<ptrdiff_t>(r) * stride, 0, static_cast<size_t>(width));
}

int HMM_find_first_of(char* str, int str_size, char chr) {
    for (int i = 0; i < str_size; ++i)
        if (str[i] == chr) return i;
    return -1;
}

void ReloscaleFullScaling(float* pInTraj, const int nTrajLength, float* fAvgVariation) {
    const int n = nTrajLength > 0 ? nTrajLength : 0;
    float vX = 0.0f;
    float vY = 0.0f;
    if (n > 0) {
        float minX = __MIN(pInTraj, n, 2);
        float minY = __MIN(pInTraj + 1, n, 2);
        vX = __MAX(pInTraj, n, 2) - minX;
        vY = __MAX(pInTraj + 1, n, 2) - minY;
        for (int i = 0; i < n; ++i) {
            pInTraj[2 * i] -= minX;
            pInTraj[2 * i + 1] -= minY;
        }
    }
    float ratio = vY != 0.0f ? vX / vY : 0.0f;
    *fAvgVariation = (vY != 0.0f && ratio >= 0.2f && ratio <= 5.0f) ? (vX + vY) / 2.0f : -1.0f;

    float vMax = vX > vY ? vX : vY;
    if (vMax == 0.0f) return;
    float vMin = vX < vY ? vX : vY;
    float mX = __MAX(pInTraj, n, 2);
    float mY = __MAX(pInTraj + 1, n, 2);

    if (vMin / vMax > 0.2f) {
        for (int i = 0; i < n; ++i) {
            pInTraj[2 * i] /= mX;
            pInTraj[2 * i + 1] /= mY;
        }
        return;
    }
    // A flat or tall stroke: the long axis fills [0, 1], the short one is
    // centred on 0.5 point by point over the array as it stands.
    const int lon = vX > vY ? 0 : 1;
    const int lat = 1 - lon;
    const float m = lon == 0 ? mX : mY;
    for (int i = 0; i < n; ++i) {
        pInTraj[2 * i] /= m;
        pInTraj[2 * i + 1] /= m;
        pInTraj[2 * i + lat] += 0.5f - __MEAN(pInTraj + lat, n, 2);
    }
}

void MapTrajectoryOverCodeVectors(float* vTraj, int nT, const float* alphabet, int nA,
                                  HMMAlphabetTag HMMAlphabet, int16_t* vExtractedSeq, char* XSeq) {
#if defined(__SSE2__)
    if (nA > 0 && nA <= AUE_STROKE_ALPHABET_SIZE && nA % 4 == 0) {
        float cx[AUE_STROKE_ALPHABET_SIZE];
        float cy[AUE_STROKE_ALPHABET_SIZE];
        for (int j = 0; j < nA; ++j) {
            cx[j] = alphabet[2 * j];
            cy[j] = alphabet[2 * j + 1];
        }
        for (int i = 0; i < nT; ++i) {
            const int best = NearestByLanes(vTraj[2 * i], vTraj[2 * i + 1], cx, cy, nA);
            vExtractedSeq[i] = static_cast<int16_t>(best);
            XSeq[i] = HMMAlphabet.Vector[best];
        }
        return;
    }
#endif
    for (int i = 0; i < nT; ++i) {
        const int best = NearestByScan(vTraj[2 * i], vTraj[2 * i + 1], alphabet, nA);
        vExtractedSeq[i] = static_cast<int16_t>(best);
        XSeq[i] = HMMAlphabet.Vector[best];
    }
}

void RemoveConsecRepeats(char* XSeq, int nInStrLength, char* Out_seq, int& nOutStrLength) {
    nOutStrLength = 0;
    for (int i = 0; i < nInStrLength; ++i)
        if (i == 0 || XSeq[i] != XSeq[i - 1]) Out_seq[nOutStrLength++] = XSeq[i];
}

void ResetViterbiMemory(ViterbiWorkingMemoryTag* pViterbiWorkingMemory, int16_t nTotalLength) {
    // The arrays hold 200 observations, whatever length a caller names.
    int n = nTotalLength < kMaxT ? nTotalLength : kMaxT;
    if (n > 0) {
        memset(pViterbiWorkingMemory->vectPSI, 0, sizeof(int16_t) * static_cast<size_t>(4 * n));
        memset(pViterbiWorkingMemory->vectLocalProbabs, 0, sizeof(float) * static_cast<size_t>(n));
    }
    if (2 * n + 2 > 0) {
        memset(pViterbiWorkingMemory->vectQOPTIM, 0, sizeof(int16_t) * static_cast<size_t>(n + 1));
        memset(pViterbiWorkingMemory->vectLocalObsVector, 0,
               sizeof(int16_t) * static_cast<size_t>(n + 1));
    }
}

float ViterbiMedianFLOAT(char* XSeq, const int nSeqLength, const int nGestNum,
                         HMMAlphabetTag& HMMAlphabet,
                         ViterbiWorkingMemoryTag* pViterbiWorkingMemory, float* vectOutputMedians,
                         HMMParamSetFLOAT* TrainedHMMModel) {
    ViterbiWorkingMemoryTag* mem = pViterbiWorkingMemory;
    int clamped = nSeqLength > kMaxT ? kMaxT : (nSeqLength < -1 ? -1 : nSeqLength);
    ResetViterbiMemory(mem, static_cast<int16_t>(clamped));
    const int T = nSeqLength < kMaxT ? nSeqLength : kMaxT;
    if (T <= 0) return LeastLikely(kExitNoObservations);

    const float(*obs)[kStates];
    // Observation costs: the built-in ones taken once, a user model's when
    // it was scored before, else row by row as its characters turn up.
    const float(*obsCost)[kStates] = nullptr;
    const ModelCosts* chain;
    ModelCosts userChain;
    float userCost[AUE_STROKE_ALPHABET_SIZE][kStates];
    bool userCostSet[AUE_STROKE_ALPHABET_SIZE];
    const SortedColumn* sorted = nullptr;
    UserCostCache::Use userCosts;
    if (nGestNum >= 0 && nGestNum < STROKE_BUILTIN_MODELS) {
        obs = g_ObsmatMatrix[nGestNum];
        if (builtInCosts().plain[nGestNum]) sorted = builtInCosts().sorted[nGestNum];
        obsCost = builtInCosts().obs[nGestNum];
        chain = &builtInCosts().chain[nGestNum];
    } else if (nGestNum < 0 && TrainedHMMModel != nullptr) {
        obs = TrainedHMMModel->mSObsMat;
        if (const UserCosts* known = userCosts.Find(*TrainedHMMModel)) {
            obsCost = known->obs;
            chain = &known->chain;
            if (known->plain) sorted = known->sorted;
        } else {
            ChainCosts(TrainedHMMModel->vPrior, TrainedHMMModel->mTransMat, userChain);
            chain = &userChain;
            memset(userCostSet, 0, sizeof(userCostSet));
        }
    } else {
        // No such built-in model, or no user model to score.
        return LeastLikely(kExitNoObservations);
    }
    auto costOf = [&](int c) -> const float* {
        if (obsCost != nullptr) return obsCost[c];
        if (!userCostSet[c]) {
            for (int s = 0; s < kStates; ++s) userCost[c][s] = Cost(obs[c][s]);
            userCostSet[c] = true;
        }
        return userCost[c];
    };

    char* alphabet = HMMAlphabet.Vector;
    const bool digits = DigitAlphabet(alphabet);
    // The character of each time, found once for the pass and the medians.
    int16_t index[kMaxT];
    int o = IndexOf(alphabet, digits, XSeq[0]);
    if (o < 0) return LeastLikely(kExitFirstUnknown);
    index[0] = static_cast<int16_t>(o);

    float delta[kStates];
    const float* oc = costOf(o);
    for (int s = 0; s < kStates; ++s) {
        delta[s] = chain->prior[s] + oc[s];
        mem->vectPSI[s] = 0;
    }
    for (int t = 1; t < T && chain->forward; ++t) {
        o = IndexOf(alphabet, digits, XSeq[t]);
        if (o < 0) return LeastLikely(kExitLaterUnknown);
        index[t] = static_cast<int16_t>(o);
        oc = costOf(o);
        const float(*tc)[kStates] = chain->trans;
        float next[kStates];
        int16_t* psi = &mem->vectPSI[kStates * t];
        const float stay0 = delta[0] + tc[0][0];
        next[0] = (stay0 < FLT_MAX ? stay0 : FLT_MAX) + oc[0];
        psi[0] = 0;
        for (int j = 1; j < kStates; ++j) {
            const float enter = delta[j - 1] + tc[j - 1][j];
            const float stay = delta[j] + tc[j][j];
            float best = FLT_MAX;
            int from = 0;
            if (enter < best) {
                best = enter;
                from = j - 1;
            }
            if (stay < best) {
                best = stay;
                from = j;
            }
            psi[j] = static_cast<int16_t>(from);
            next[j] = best + oc[j];
        }
        memcpy(delta, next, sizeof(delta));
    }
    for (int t = 1; t < T && !chain->forward; ++t) {
        o = IndexOf(alphabet, digits, XSeq[t]);
        if (o < 0) return LeastLikely(kExitLaterUnknown);
        index[t] = static_cast<int16_t>(o);
        oc = costOf(o);
        float next[kStates];
        for (int j = 0; j < kStates; ++j) {
            float best = FLT_MAX;
            int from = 0;
            for (int i = 0; i < kStates; ++i) {
                const float c = delta[i] + chain->trans[i][j];
                if (c < best) {
                    best = c;
                    from = i;
                }
            }
            mem->vectPSI[kStates * t + j] = static_cast<int16_t>(from);
            next[j] = best + oc[j];
        }
        memcpy(delta, next, sizeof(delta));
    }
    if (T == 1) return LeastLikely(kExitSingleObservation);

    float bestFinal = delta[0];
    for (int j = 1; j < kStates; ++j)
        if (delta[j] < bestFinal) bestFinal = delta[j];
    const float score = -bestFinal;

    // The path is traced back from the last state, whatever the costs.
    int q = kStates - 1;
    int visits[kStates] = {0, 0, 0, 0};
    mem->vectQOPTIM[T - 1] = static_cast<int16_t>(q);
    ++visits[q];
    for (int t = T - 2; t >= 0; --t) {
        q = mem->vectPSI[kStates * (t + 1) + q];
        mem->vectQOPTIM[t] = static_cast<int16_t>(q);
        ++visits[q];
    }
    // The times of the path by state, each state's in time order.
    int16_t byState[kMaxT];
    int first[kStates];
    int next[kStates];
    for (int s = 0; s < kStates; ++s) {
        first[s] = s == 0 ? 0 : first[s - 1] + visits[s - 1];
        next[s] = first[s];
    }
    for (int t = 0; t < T; ++t) byState[next[mem->vectQOPTIM[t]]++] = static_cast<int16_t>(t);

    for (int s = 0; s < kStates; ++s) {
        KytDebugData_uImg(kTraceArea, kTraceFile, 0x10, static_cast<uint32_t>(s));
        int count = 0;
        // A sorted column gives the sorted probabilities from counts of
        // their places in it.
        uint64_t present = 0;
        int16_t counts[AUE_STROKE_ALPHABET_SIZE];
        for (int v = 0; v < visits[s]; ++v) {
            const int t = byState[first[s] + v];
            const int c = index[t];
            if (c < 0) return LeastLikely(kExitMedianUnknown);
            KytDebugData_uImg(kTraceArea, kTraceFile, 0x20, static_cast<uint32_t>(t));
            KytDebugData_uImg(kTraceArea, kTraceFile, 0x21, static_cast<uint32_t>(c));
            mem->vectLocalObsVector[count] = static_cast<int16_t>(t);
            if (sorted != nullptr) {
                const int r = sorted[s].rank[c];
                const uint64_t bit = uint64_t{1} << r;
                counts[r] = (present & bit) != 0 ? static_cast<int16_t>(counts[r] + 1) : 1;
                present |= bit;
            } else {
                mem->vectLocalProbabs[count] = obs[c][s];
            }
            ++count;
        }
        if (sorted != nullptr) {
            float* p = mem->vectLocalProbabs;
            int k = 0;
            for (; present != 0; present &= present - 1) {
                const int r = __builtin_ctzll(present);
                for (int n = 0; n < counts[r]; ++n) p[k++] = sorted[s].value[r];
            }
            vectOutputMedians[s] = count == 0       ? 0.0f
                                   : count % 2 == 1 ? p[count / 2]
                                                    : (p[count / 2 - 1] + p[count / 2]) / 2.0f;
        } else {
            vectOutputMedians[s] = __MEDIAN(mem->vectLocalProbabs, count);
        }
        KytDebugData_uImg(kTraceArea, kTraceFile, 0x30, Percent(vectOutputMedians[s]));
    }
    return score;
}

int CheckPath(float* vTraj, int nT, const float* alphabet, int nA, float distMax) {
    (void)nA;  // always the 12 path centroids
    constexpr int kC = AUE_STROKE_PATH_CENTROIDS;
    constexpr unsigned kAll = (1u << kC) - 1;
    static_assert(kC % 4 == 0, "centroids in lanes of four");
    alignas(16) float cx[kC];
    alignas(16) float cy[kC];
    for (int j = 0; j < kC; ++j) {
        cx[j] = alphabet[2 * j];
        cy[j] = alphabet[2 * j + 1];
    }
#if defined(__SSE2__)
    const __m128 reach = _mm_set1_ps(distMax);
#endif
    unsigned seen = 0;
    // Once every centroid is visited the count cannot grow.
    for (int i = 0; i < nT && seen != kAll; ++i) {
        const float x = vTraj[2 * i], y = vTraj[2 * i + 1];
        alignas(16) float d[kC];
        unsigned near = 0;
#if defined(__SSE2__)
        const __m128 px = _mm_set1_ps(x);
        const __m128 py = _mm_set1_ps(y);
        for (int j = 0; j < kC; j += 4) {
            const __m128 dx = _mm_sub_ps(px, _mm_load_ps(cx + j));
            const __m128 dy = _mm_sub_ps(py, _mm_load_ps(cy + j));
            const __m128 dj = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
            _mm_store_ps(d + j, dj);
            near |= static_cast<unsigned>(_mm_movemask_ps(_mm_cmple_ps(dj, reach))) << j;
        }
#else
        for (int j = 0; j < kC; ++j) {
            d[j] = EucDist(x, y, cx[j], cy[j]);
            near |= static_cast<unsigned>(d[j] <= distMax) << j;
        }
#endif
        // The point's centroid is one of those in reach: when all of them
        // are visited already, the point changes nothing.
        if ((near & ~seen) == 0) continue;
        // The nearest of those in reach, the lowest one of equals.
        int best = __builtin_ctz(near);
        for (unsigned rest = near & (near - 1); rest != 0; rest &= rest - 1) {
            const int j = __builtin_ctz(rest);
            if (d[j] < d[best]) best = j;
        }
        seen |= 1u << best;
    }
    return __builtin_popcount(seen);
}
