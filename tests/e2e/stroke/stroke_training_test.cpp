// A user symbol trained through the skeleton: the host maps the model buffer
// the stroke use case asks for, hands it over, records three drawings of a
// shape no built-in symbol stands for and adds it; a fourth drawing tried
// is then recognised as the new symbol, and the try's log packet reaches the
// host. The host's records are checked against their lengths.
#include <gtest/gtest.h>

#include <string.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "aue/aue_api.h"
#include "aue/aue_events.h"
#include "aue/aue_stroke_models.h"
#include "sim_board.h"
#include "stroke_model_gen.h"
#include "stroke_user_symbols.h"
#include "touch_client.h"
#include "transport/zipcall_touch.h"
#include "zipcall/zipcall_hooks.h"
#include "zipcall/zipcall_runtime.h"

namespace {

constexpr uint32_t kAueUcStroke = 0;
constexpr int kGoingDown = 3;
constexpr uint32_t kGestMagic = 0x50657541u;  // "AueP"
constexpr uint32_t kActive = 0x56544341u;     // "ACTV"
constexpr uint32_t kTrySymbol = 41, kAddSymbol = 34, kGetModelInfo = 29, kSetModel = 30;

// The training request as the host lays it out.
struct StrokeTrngData {
    // Counts the trajectories in use. One request trains one symbol, so three drawings of the same
    // star are sent as 3, and 4 would exceed the array below.
    int32_t nNumSymbols;
    StrokesTouchTrajectory sTouchTrj[3];
};
static_assert(sizeof(StrokeTrngData) == AUE_STROKE_TRNG_DATA_SIZE, "training request");

// Copies the word out with memcpy because packet and reply buffers are plain bytes, with no
// promise of alignment for a direct 32-bit read.
uint32_t rd32(const uint8_t* p) {
    uint32_t v = 0;
    memcpy(&v, p, 4);
    return v;
}

std::vector<uint8_t> Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    return std::vector<uint8_t>(b, b + n);
}

// Lays the strokes end to end in one point array and keeps only their lengths. Strokes of 5 and 7
// points fill entries 0 to 4 and 5 to 11, with lengths 5 and 7. The drawing must fit the fixed
// arrays, as the sizes aren't checked here.
StrokesTouchTrajectory Trajectory(const stroke_user::Drawing& d) {
    StrokesTouchTrajectory t;
    // The whole record is sent as raw bytes, so unused entries must be zero, and nNumStrokes has
    // to start at 0 for the increments below.
    memset(&t, 0, sizeof t);
    int at = 0;
    for (const stroke_gen::Stroke& s : d) {
        for (const auto& p : s) t.aTouchPt[at++] = {p.first, p.second};
        t.aStrokeLen[t.nNumStrokes++] = static_cast<int32_t>(s.size());
    }
    return t;
}

class StrokeTraining : public ::testing::Test {
  protected:
    void SetUp() override {
        rt_.Attach(Zipcall_Touch_skel_handle_invoke);
        ASSERT_EQ(0, rt_.Open("touch", &remote_));
        client_ = std::make_unique<touchd::Client>(rt_, remote_);
        uint32_t bitmap = 0;
        ASSERT_EQ(0, client_->OpenSys(&h_));
        ASSERT_EQ(0, client_->SetParams(h_, touchd::ConfigPacket(afecfg::DemoPanel{}, -1, "train"),
                                        &bitmap));
        ASSERT_EQ(0, client_->Init(h_));
        ASSERT_EQ(0, client_->ToggleLogging(h_, true));
        // Collects log packets while the test thread makes its own calls. Events without a log and
        // failed calls are skipped; only kGoingDown ends the loop.
        touches_ = std::thread([this] {
            for (;;) {
                touchd::Event ev;
                const int r = client_->GetTouchEvent(h_, &ev);
                if (r == kGoingDown) return;
                // The tests read words as far as offset 48, so a shorter log must not get into
                // packets_.
                if (r != 0 || ev.logInfoPresent == 0 || ev.logSize < 56) continue;
                const auto* p =
                    static_cast<const uint8_t*>(zipcall_hooks_host_ptr(ev.logAddr, ev.logSize));
                if (p == nullptr || rd32(p) != kGestMagic) continue;
                std::lock_guard<std::mutex> g(mu_);
                // Stores a copy, so the tests never read through a pointer into the log buffer
                // itself.
                packets_.push_back(Bytes(p, ev.logSize));
            }
        });
        ASSERT_EQ(0, client_->AueOpenSys(h_, &aue_));
        ASSERT_EQ(0, client_->AueInit(aue_));
        ASSERT_EQ(0, client_->AueUcInit(aue_, kAueUcStroke, touchd::EngineConfigPacket(), &uc_));
        srand(50);
    }
    void TearDown() override {
        EXPECT_EQ(0, client_->AueUcDeInit(uc_));
        EXPECT_EQ(0, client_->AueDeInit(aue_));
        EXPECT_EQ(0, client_->AueCloseSys(aue_));
        EXPECT_EQ(0, client_->DeInit(h_));
        // Joined after DeInit, because the loop ends only once GetTouchEvent returns kGoingDown,
        // and before CloseSys, because the thread uses h_ until then.
        touches_.join();
        EXPECT_EQ(0, client_->CloseSys(h_));
        EXPECT_EQ(0, rt_.Close(remote_));
    }
    int Invoke(zipcall::Call& c) { return c.Invoke(rt_, remote_); }
    // Sends a 12-byte header and the trajectory bytes, and takes a 4-byte symbol id back. The id
    // is written even when the call fails and is 0 if nothing filled the reply.
    int Try(const std::vector<uint8_t>& data, uint32_t* id) {
        zipcall::Packer in(12);
        // The header states the buffer's real size, so a short record is announced as short and
        // doesn't disagree with its own header.
        in.u32(0, kTrySymbol).u32(4, uc_).u32(8, static_cast<uint32_t>(data.size()));
        std::vector<uint8_t> out(4, 0);
        zipcall::Call c(kTrySymbol);
        c.In(in.data(), 12).In(data.data(), static_cast<uint32_t>(data.size())).Out(out.data(), 4);
        const int r = Invoke(c);
        *id = rd32(out.data());
        return r;
    }
    int Add(const std::vector<uint8_t>& data, uint32_t* id) {
        zipcall::Packer in(16);
        // The last word, 16, is the size of the second output buffer. That output is needed for
        // the call but is not looked at.
        in.u32(0, kAddSymbol).u32(4, uc_).u32(8, static_cast<uint32_t>(data.size())).u32(12, 16);
        std::vector<uint8_t> out(4, 0), model(16, 0);
        zipcall::Call c(kAddSymbol);
        c.In(in.data(), 16)
            .In(data.data(), static_cast<uint32_t>(data.size()))
            .Out(out.data(), 4)
            .Out(model.data(), 16);
        const int r = Invoke(c);
        *id = rd32(out.data());
        return r;
    }
    // The buffer the use case asks for, mapped by the host and handed over;
    // its host address.
    uint64_t ShareModel() {
        zipcall::Packer in(4);
        in.u32(0, uc_);
        std::vector<uint8_t> out(16, 0);
        zipcall::Call info(kGetModelInfo);
        info.In(in.data(), 4).Out(out.data(), 16);
        EXPECT_EQ(0, Invoke(info));
        EXPECT_EQ(sizeof(TrainedModelType), rd32(out.data()));
        uint64_t addr = 0;
        // The reply holds the buffer size at offset 0 and its 64-bit address at offset 8.
        memcpy(&addr, out.data() + 8, 8);
        zipcall::Packer set(12);
        set.u32(0, uc_).u32(4, 0).u32(8, 1);
        zipcall::Call c(kSetModel);
        // The second input is empty: no model bytes travel with this call.
        c.In(set.data(), 12).In(nullptr, 0);
        EXPECT_EQ(0, Invoke(c));
        return addr;
    }
    // Returns a copy made under the lock, so a test can walk it while the thread goes on adding.
    std::vector<std::vector<uint8_t>> Packets() {
        std::lock_guard<std::mutex> g(mu_);
        return packets_;
    }

    zipcall::Runtime rt_;
    zipcall::RemoteHandle remote_ = 0;
    // Built from rt_ and remote_, and declared after them so that it is destroyed first.
    std::unique_ptr<touchd::Client> client_;
    uint32_t h_ = 0, aue_ = 0, uc_ = 0;
    std::thread touches_;
    // Guards packets_, which the event thread fills and the test thread reads.
    std::mutex mu_;
    std::vector<std::vector<uint8_t>> packets_;
};

TEST_F(StrokeTraining, UserSymbolTrainedThroughTheSkeletonIsRecognised) {
    const uint64_t model = ShareModel();
    ASSERT_NE(0u, model);
    // The fixed seed feeds both the training drawings and the later tries.
    stroke_gen::Rng rng(11);
    StrokeTrngData trng;
    memset(&trng, 0, sizeof trng);
    trng.nNumSymbols = 3;
    for (StrokesTouchTrajectory& t : trng.sTouchTrj)
        t = Trajectory(stroke_user::Draw(stroke_user::kStar, rng, stroke_gen::Style{}));
    uint32_t id = 0;
    ASSERT_EQ(0, Add(Bytes(&trng, sizeof trng), &id));
    EXPECT_EQ(513u, id);
    // The host sees the slot defined in the buffer it shares.
    const auto* shared = static_cast<const TrainedModelType*>(
        zipcall_hooks_host_ptr(model, sizeof(TrainedModelType)));
    ASSERT_NE(nullptr, shared);
    EXPECT_EQ(1, shared->vDefinedSymbols[0]);

    int found = 0;
    for (int i = 0; i < 5; ++i) {
        StrokesTouchTrajectory t = Trajectory(stroke_user::Draw(stroke_user::kStar, rng, {}));
        uint32_t got = 0;
        ASSERT_EQ(0, Try(Bytes(&t, sizeof t), &got));
        found += got == 513u;
    }
    // Each try must succeed as a call, but only three of the five need to be recognised as the new
    // symbol.
    EXPECT_GE(found, 3);
    // A built-in symbol is still itself.
    StrokesTouchTrajectory c = Trajectory({stroke_gen::Template(0, 40, 300, 100, 100)});
    ASSERT_EQ(0, Try(Bytes(&c, sizeof c), &id));
    EXPECT_EQ(static_cast<uint32_t>(STROKE_SYMBOL_ID_C), id);
    // Each try's packet: the symbol, from active data.
    for (int i = 0; i < 200 && Packets().size() < 6; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto packets = Packets();
    // Five star tries and one built-in symbol make six; the training call adds no packet.
    ASSERT_EQ(6u, packets.size());
    EXPECT_EQ(static_cast<uint32_t>(STROKE_SYMBOL_ID_C), rd32(packets.back().data() + 36));
    EXPECT_EQ(kActive, rd32(packets.back().data() + 40));
    EXPECT_EQ(1u, rd32(packets.back().data() + 48)) << "one stroke";
}

TEST_F(StrokeTraining, HostRecordsAreCheckedAgainstTheirLengths) {
    ShareModel();
    StrokeTrngData trng;
    memset(&trng, 0, sizeof trng);
    uint32_t id = 0;
    // Short records are refused by the skeleton, bad counts by the use case.
    std::vector<uint8_t> shortTrng(sizeof trng - 4, 0);
    EXPECT_NE(0, Add(shortTrng, &id));
    // One more than the three trajectories the request can hold, in a record of the right length.
    trng.nNumSymbols = 4;
    EXPECT_NE(0, Add(Bytes(&trng, sizeof trng), &id));
    // The symbol and stroke counts are now in range, which leaves the stroke length of 400 as the
    // reason for refusal.
    trng.nNumSymbols = 1;
    trng.sTouchTrj[0].nNumStrokes = 1;
    trng.sTouchTrj[0].aStrokeLen[0] = 400;
    EXPECT_NE(0, Add(Bytes(&trng, sizeof trng), &id));
    StrokesTouchTrajectory t;
    memset(&t, 0, sizeof t);
    std::vector<uint8_t> shortTry(sizeof t - 1, 0);
    EXPECT_NE(0, Try(shortTry, &id));
    t.nNumStrokes = 99;
    EXPECT_NE(0, Try(Bytes(&t, sizeof t), &id));
    t.nNumStrokes = 2;
    // A negative length would pass a check of the upper limit alone: the two lengths, -3 and 0,
    // add up to less than any capacity.
    t.aStrokeLen[0] = -3;
    EXPECT_NE(0, Try(Bytes(&t, sizeof t), &id));
    EXPECT_TRUE(Packets().empty()) << "nothing was classified";
}

}  // namespace
