// Log expectations shared by the container tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "dak/dak_hooks.h"

// Clears the captured log for each test.
class LogTest : public ::testing::Test {
  protected:
    void SetUp() override { dak_hook_log_clear(); }
    // The capture drops a message's trailing newlines.
    static size_t Count(std::string text, int level = -1) {
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return dak_hook_log_count(text.c_str(), level);
    }
    static size_t Lines() { return dak_hook_log_lines().size(); }
};
