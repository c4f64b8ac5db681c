// The captured log keeps the newest lines whole, in order, whether the line
// limit or the room for their text runs out first.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "dak.h"
#include "dak/dak_hooks.h"

namespace {

class DakLog : public ::testing::Test {
  protected:
    void SetUp() override {
        dak_hook_log_set_stderr_level(5);
        dak_hook_log_clear();
    }
    void TearDown() override {
        dak_hook_log_clear();
        dak_hook_log_set_stderr_level(3);
    }
};

// Line k's text: its number, padded to `width` characters.
std::string Text(int k, int width) {
    std::string s = std::to_string(k);
    s.resize(static_cast<size_t>(width), k % 2 ? 'a' : 'b');
    return s;
}

void ExpectNewest(int logged, int width, size_t kept) {
    const std::vector<DakLogLine> lines = dak_hook_log_lines();
    ASSERT_EQ(lines.size(), kept);
    const int first = logged - static_cast<int>(kept);
    for (size_t i = 0; i < lines.size(); ++i) {
        const int k = first + static_cast<int>(i);
        ASSERT_EQ(lines[i].text, Text(k, width)) << i;
        EXPECT_EQ(lines[i].line, k);
        EXPECT_EQ(lines[i].level, k % 5);
        EXPECT_EQ(lines[i].file, "dir/file.cpp");
        if (i > 0) {
            EXPECT_EQ(lines[i].seq, lines[i - 1].seq + 1);
        }
    }
}

TEST_F(DakLog, ShortLinesStopAtTheLineLimit) {
    const int n = 20000 + 1234;
    for (int k = 0; k < n; ++k) dak_log(k % 5, "dir/file.cpp", k, "%s", Text(k, 12).c_str());
    ExpectNewest(n, 12, 20000);
    EXPECT_EQ(dak_hook_log_count("aaaa", 1), 20000u / 10);  // odd lines at level 1
    DakLogLine last;
    ASSERT_TRUE(dak_hook_log_find(Text(n - 1, 12).c_str(), &last));
    EXPECT_EQ(last.line, n - 1);
}

TEST_F(DakLog, LongLinesStopAtTheRoomForTheirText) {
    // Some 2,000 characters a line: the text room (8 MiB) fills after about
    // 4,000 lines and is reused from its start, dropping the oldest.
    const int width = 2000;
    const int n = 11000;
    for (int k = 0; k < n; ++k) dak_log(k % 5, "dir/file.cpp", k, "%s", Text(k, width).c_str());
    const size_t kept = dak_hook_log_lines().size();
    EXPECT_GT(kept, 3000u);
    EXPECT_LT(kept, 4300u);
    ExpectNewest(n, width, kept);
    // Short lines after long ones keep the long ones they do not cover.
    for (int k = n; k < n + 10; ++k) dak_log(k % 5, "dir/file.cpp", k, "%s", Text(k, 40).c_str());
    const std::vector<DakLogLine> lines = dak_hook_log_lines();
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines.back().text, Text(n + 9, 40));
    EXPECT_EQ(lines[lines.size() - 11].text, Text(n - 1, width));
}

TEST_F(DakLog, LinesOfEveryLengthKeepTheirTextAcrossTheReuse) {
    // Lengths that change from line to line: each pass over the text room
    // ends somewhere else, so the lines left past its end are the oldest.
    auto width = [](int k) { return 200 + (k * 7919) % 1800; };
    const int n = 16000;
    for (int k = 0; k < n; ++k) dak_log(k % 5, "dir/file.cpp", k, "%s", Text(k, width(k)).c_str());
    const std::vector<DakLogLine> lines = dak_hook_log_lines();
    ASSERT_GT(lines.size(), 5000u);
    ASSERT_LT(lines.size(), 9000u);
    const int first = n - static_cast<int>(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const int k = first + static_cast<int>(i);
        ASSERT_EQ(lines[i].text, Text(k, width(k))) << i;
        ASSERT_EQ(lines[i].line, k);
    }
}

TEST_F(DakLog, ClearEmptiesTheCapture) {
    dak_log(2, "dir/file.cpp", 1, "one");
    dak_hook_log_clear();
    EXPECT_TRUE(dak_hook_log_lines().empty());
    dak_log(2, "dir/file.cpp", 2, "two\n");
    const std::vector<DakLogLine> lines = dak_hook_log_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "two");  // no trailing newline
    EXPECT_EQ(dak_hook_log_count("two"), 1u);
}

TEST_F(DakLog, ALineNothingKeepsOrEchoesReachesOnlyTheListenerWhole) {
    // Capture off and stderr above the level: a listener alone still gets the
    // whole text; with no listener the line goes nowhere.
    std::string heard;
    dak_hook_log_set_listener(
        [](void* s, int, const char* text) { *static_cast<std::string*>(s) = text; }, &heard);
    dak_hook_log_set_capture(false);
    dak_log(4, "a.cpp", 1, "[FWK] : frame %d of %s", 12, "ten");
    EXPECT_EQ(heard, "[FWK] : frame 12 of ten");
    dak_hook_log_set_listener(nullptr, nullptr);
    heard.clear();
    dak_log(4, "a.cpp", 2, "[FWK] : frame %d", 13);
    EXPECT_TRUE(heard.empty());
    // Echoed from the stderr level up, even with nothing else showing it.
    dak_hook_log_set_stderr_level(4);
    ::testing::internal::CaptureStderr();
    dak_log(3, "a.cpp", 4, "[FWK] : below %d", 3);
    dak_log(4, "a.cpp", 5, "[FWK] : at %d", 4);
    const std::string echoed = ::testing::internal::GetCapturedStderr();
    dak_hook_log_set_stderr_level(5);
    EXPECT_EQ(echoed, "a.cpp:5 [4] [FWK] : at 4\n");
    dak_hook_log_set_capture(true);
    EXPECT_TRUE(dak_hook_log_lines().empty());
    // Kept again once the capture is on, with nothing else listening.
    dak_log(4, "a.cpp", 3, "[FWK] : frame %d", 14);
    const std::vector<DakLogLine> lines = dak_hook_log_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "[FWK] : frame 14");
}

}  // namespace
