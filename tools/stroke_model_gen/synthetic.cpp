#include "synthetic.h"

#include "stroke_user_symbols.h"

namespace stroke_gen {

namespace {

constexpr int kPerKind = 100;
constexpr uint64_t kSymbolSeed = 482000;
constexpr uint64_t kOtherSeed = 480000;
constexpr uint64_t kUserSeed = 481000;

}  // namespace

std::vector<SyntheticDrawing> SyntheticDrawings() {
    std::vector<SyntheticDrawing> out;
    const Style style;
    for (int m = 0; m < STROKE_BUILTIN_MODELS; ++m) {
        Rng rng(kSymbolSeed + static_cast<uint64_t>(m));
        for (int i = 0; i < kPerKind; ++i) out.push_back({DrawSymbol(m, rng, style), m, false});
    }
    for (int k = 0; k < kOtherKinds; ++k) {
        Rng rng(kOtherSeed + static_cast<uint64_t>(k));
        for (int i = 0; i < kPerKind; ++i) out.push_back({DrawOther(k, rng, style), -1, false});
    }
    // A built-in model that wins a user's shape, even one its own checks
    // then reject, bars the user slot: these must lose every model.
    for (int u = 0; u < stroke_user::kShapes; ++u) {
        Rng rng(kUserSeed + static_cast<uint64_t>(u));
        for (int i = 0; i < kPerKind; ++i) {
            const stroke_user::Drawing d = stroke_user::Draw(u, rng, style);
            if (d.size() == 1) out.push_back({d[0], -1, true});
        }
    }
    return out;
}

}  // namespace stroke_gen
