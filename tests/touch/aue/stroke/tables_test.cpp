// The checked-in built-in model tables are what the generator writes from
// the checked-in drawings.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "stroke_fixture.h"
#include "synthetic.h"
#include "stroke_model_gen.h"

namespace {

using stroke_test::ScratchTest;

std::string WithoutSpace(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\n') out += c;
    return out;
}

class StrokeTables : public ScratchTest {};

TEST_F(StrokeTables, CheckedInTableIsWhatTheGeneratorWrites) {
    std::vector<stroke_gen::Drawn> data;
    ASSERT_TRUE(stroke_gen::LoadDrawn(STROKE_FEED_DATA, data)) << STROKE_FEED_DATA;
    static stroke_gen::Tables t;
    stroke_gen::Estimate(data, stroke_gen::SyntheticDrawings(), t);
    int trained[12];
    stroke_gen::TrainingCounts(data, trained);
    const std::string made = stroke_gen::Render(t, trained);
    std::ifstream f(STROKE_TABLES_SOURCE);
    ASSERT_TRUE(f.good()) << STROKE_TABLES_SOURCE;
    std::stringstream in;
    in << f.rdbuf();
    // The checked-in file is the generator's text after clang-format.
    EXPECT_EQ(WithoutSpace(in.str()), WithoutSpace(made));
}

}  // namespace
