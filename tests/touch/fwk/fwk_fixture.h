// Shared fixture of the framework tests: the real framework thread, the AFE
// and algorithm doubles, configuration blobs built with cfgpkt.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "afe_hal_double.h"
#include "cfgpkt/cfgpkt.h"
#include "fwk/kyt_api.h"
#include "vrex_double.h"

namespace fwk {

cfgpkt::SubPacket Meta();
cfgpkt::SubPacket Algo(uint32_t marker = 7);
cfgpkt::SubPacket Platform();
cfgpkt::SubPacket Framework(uint32_t major = 1, uint32_t minor = 1, int32_t idle = 3000);
cfgpkt::Bytes Blob(std::vector<cfgpkt::SubPacket> subs);
cfgpkt::Bytes FullBlob();

size_t LogCount(const char* needle);

class FwkTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    kytStatus Apply(cfgpkt::Bytes blob, uint32_t* mask);
    void OpenConfigured();
    void OpenInit();
    void OpenStarted();

    KytCtxt_bImg* B() const { return h_->pBImgCtxt; }
    StateType State() const;
    void SetState(StateType s);
    void SetSubState(SubStateType s);
    uint32_t FreeBuffers() const;
    uint32_t FreeRecords() const;
    uint32_t Queued() const;
    // Blocks until n callers wait in Kyt_GetTouchEvent.
    void AwaitGetters(int n) const;

    kytHandle h_ = nullptr;
};

}  // namespace fwk
