// Shared set-up of the RPC tests: the runtime attached to the skeleton linked
// into the test, the remote object opened, and helpers for raw calls whose
// argument arrays are exactly as long as the caller says (so AddressSanitizer
// sees any read past them).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "touch_client.h"
#include "zipcall/zipcall_runtime.h"
#include "transport/zipcall_touch.h"

namespace rpctest {

constexpr int kBad = static_cast<int>(0x8000040eu);
constexpr int kUnsup = static_cast<int>(0x80000414u);

// Invokes with a heap array of exactly `args.size()` entries.
inline int InvokeExact(const zipcall::Runtime& rt, uint64_t h, uint32_t sc,
                       const std::vector<zipcall_arg>& args) {
    std::unique_ptr<zipcall_arg[]> exact;
    if (!args.empty()) {
        exact.reset(new zipcall_arg[args.size()]);
        std::memcpy(exact.get(), args.data(), args.size() * sizeof(zipcall_arg));
    }
    return rt.Invoke(h, sc, exact.get());
}

inline zipcall_arg Buf(void* p, uint32_t len) {
    zipcall_arg a;
    std::memset(&a, 0, sizeof a);
    a.buf.pv = p;
    a.buf.nLen = len;
    return a;
}

class RpcTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rt_.Attach(Zipcall_Touch_skel_handle_invoke);
        ASSERT_EQ(rt_.Open("touch", &remote_), 0);
        client_ = std::make_unique<touchd::Client>(rt_, remote_);
    }
    void TearDown() override {
        client_.reset();
        EXPECT_EQ(rt_.Close(remote_), 0);
    }
    // A framework instance in OPENED state.
    uint32_t OpenInstance() {
        uint32_t h = 0;
        EXPECT_EQ(client_->OpenSys(&h), 0);
        EXPECT_NE(h, 0u);
        return h;
    }

    zipcall::Runtime rt_;
    zipcall::RemoteHandle remote_ = 0;
    std::unique_ptr<touchd::Client> client_;
};

}  // namespace rpctest
