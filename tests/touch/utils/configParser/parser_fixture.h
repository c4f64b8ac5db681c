// Shared pieces of the parser tests: exact-size copies of blobs (so the
// address sanitizer sees any read past the end) and the captured log.
#pragma once

#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>

#include "cfgpkt/cfgpkt.h"
#include "parser/config_parser.h"
#include "dak/dak_hooks.h"

class ExactBuffer {
  public:
    explicit ExactBuffer(const cfgpkt::Bytes& b)
        : size_(b.size()), data_(new uint8_t[b.size() ? b.size() : 1]) {
        if (!b.empty()) memcpy(data_.get(), b.data(), b.size());
    }
    uint8_t* data() { return data_.get(); }
    size_t size() const { return size_; }

  private:
    size_t size_;
    std::unique_ptr<uint8_t[]> data_;
};

class ParserLogTest : public ::testing::Test {
  protected:
    void SetUp() override { dak_hook_log_clear(); }
    // The capture drops a message's trailing newlines.
    static size_t Count(std::string text, int level = -1) {
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return dak_hook_log_count(text.c_str(), level);
    }
};
