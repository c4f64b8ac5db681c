// Shared set-up of the gesture-engine tests: a framework instance through
// Init (AFE and algorithm doubles), the real engine with its thread, and
// scripted use cases in its table.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "aue/aue_internal.h"
#include "aue_scripted_uc.h"
#include "cfgpkt/cfgpkt.h"
#include "fwk/kyt_api.h"

namespace auetest {

// An engine sub-packet with these entries, version first.
cfgpkt::SubPacket EngineSubPacket(uint32_t major, uint32_t minor,
                                  std::vector<cfgpkt::Entry> entries = {});
// A configuration packet of these sub-packets.
cfgpkt::Bytes Packet(std::vector<cfgpkt::SubPacket> subs);

class AueTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The framework made again with this accelerometer ring size (before
    // OpenEngine).
    void ReconfigureFramework(uint32_t accelBufferSize);
    // Opens and initialises the engine on the framework instance.
    void OpenEngine();
    // A use case made through the thread; its handle.
    AueUcHandle MakeUseCase(int uc, const cfgpkt::Bytes& pkt = {});
    // Hands one frame record to the registered frame client, as the
    // framework thread does; false when no client is registered.
    bool Deliver(uint16_t bitmap);
    bool CallbackRegistered() const;
    uint32_t HeapBytes() const;

    kytHandle kyt_ = nullptr;
    AueHandle aue_ = nullptr;
    uint32_t heapAtStart_ = 0;
};

}  // namespace auetest
