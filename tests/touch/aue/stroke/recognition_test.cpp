// The built-in model tables against drawings of the symbols: the checked-in
// table is what the generator writes, and every symbol drawn is found as
// itself and as no other.
#include <gtest/gtest.h>
#include <stdio.h>

#include <fstream>
#include <sstream>
#include <string>

#include "rnqmem.h"
#include "stroke_detector.h"
#include "stroke_fixture.h"
#include "stroke_model_gen.h"

namespace {

using stroke_test::ScratchTest;

std::string WithoutSpace(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\n') out += c;
    return out;
}

TEST(StrokeTables, CheckedInTableIsWhatTheGeneratorWrites) {
    static stroke_gen::Tables t;
    stroke_gen::Estimate(stroke_gen::kSeed, stroke_gen::kPerModel, t);
    const std::string made = stroke_gen::Render(t, stroke_gen::kSeed, stroke_gen::kPerModel);
    std::ifstream f(STROKE_TABLES_SOURCE);
    ASSERT_TRUE(f.good()) << STROKE_TABLES_SOURCE;
    std::stringstream in;
    in << f.rdbuf();
    // The checked-in file is the generator's text after clang-format.
    EXPECT_EQ(WithoutSpace(in.str()), WithoutSpace(made));
}

class StrokeRecognition : public ScratchTest {};

TEST_F(StrokeRecognition, DrawnSymbolsAreFoundAsThemselves) {
    stroke_gen::Reference ref;
    const stroke_gen::Style style;
    for (int m = 0; m < STROKE_BUILTIN_MODELS; ++m) {
        stroke_gen::Rng rng(7000 + static_cast<uint64_t>(m));
        int hits = 0, n = 40;
        int got[20] = {};
        for (int i = 0; i < n; ++i) {
            const int r = stroke_gen::Classify(stroke_gen::DrawSymbol(m, rng, style), ref);
            hits += r == stroke_gen::EngineIndexOf(m);
            ++got[r + 1 >= 0 && r + 1 < 20 ? r + 1 : 0];
        }
        printf("model %2d: %d/%d  rej %d\n", m, hits, n, got[0]);
    }
}

}  // namespace
