// Shared pieces of the stroke use-case tests: the reference engine
// configuration parsed as the engine parses it, and drawings turned into the
// trajectory records the host and the controller hand over.
#pragma once

#include <string.h>

#include <vector>

#include "aue/aue_config.h"
#include "aue/aue_events.h"
#include "auecfg/auecfg.h"
#include "cfgpkt/cfgpkt.h"
#include "stroke_frontend.h"
#include "stroke_model_gen.h"
#include "stroke_user_symbols.h"

namespace stroke_uc {

inline std::vector<uint8_t> ReferencePacket() {
    return cfgpkt::Blob({cfgpkt::Packet({auecfg::ReferenceSubPacket()})}).Build();
}

inline AueConfigParams ReferenceConfig() {
    std::vector<uint8_t> pkt = ReferencePacket();
    AueCfgParamPkt in{pkt.data(), static_cast<int>(pkt.size())};
    AueConfigParams p;
    memset(&p, 0, sizeof p);
    AueParseConfigParams(&in, &p);
    return p;
}

inline StrokesTouchTrajectory Trajectory(const stroke_user::Drawing& d) {
    StrokesTouchTrajectory t;
    memset(&t, 0, sizeof t);
    int at = 0;
    for (const stroke_gen::Stroke& s : d) {
        if (t.nNumStrokes == AUE_STROKE_MAX_STROKES) break;
        int n = 0;
        for (const auto& p : s) {
            if (at == AUE_STROKE_MAX_POINTS) break;
            t.aTouchPt[at++] = {p.first, p.second};
            ++n;
        }
        t.aStrokeLen[t.nNumStrokes++] = n;
    }
    return t;
}

// Three drawings of a shape no built-in symbol stands for.
inline StrokeTrngData Training(int shape, uint64_t seed) {
    StrokeTrngData d;
    memset(&d, 0, sizeof d);
    stroke_gen::Rng rng(seed);
    d.nNumSymbols = 3;
    for (int i = 0; i < 3; ++i)
        d.sTouchTrj[i] = Trajectory(stroke_user::Draw(shape, rng, stroke_gen::Style{}));
    return d;
}

}  // namespace stroke_uc
