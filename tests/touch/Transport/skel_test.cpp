// Skeleton checks: every malformed call is refused with the bad-parameter or
// unsupported-method error before any method runs, no buffer is read outside
// the argument array, and a failing method writes no result.
#include <string>

#include "afe_hal_double.h"
#include "dak/dak_hooks.h"
#include "rpc_fixture.h"
#include "vrex_double.h"

namespace {

using rpctest::Buf;
using rpctest::kBad;
using rpctest::kUnsup;
using zipcall::Packer;

struct LayoutCase {
    const char* name;
    uint32_t sc;
    // Buffers in argument order; sizes of primary buffers and sequences.
    std::vector<std::vector<uint8_t>> bufs;
    int expect;         // expected result, or 0 with expectNotBad
    bool expectNotBad;  // only "reached the method"
};

std::vector<uint8_t> prim(std::initializer_list<std::pair<size_t, uint32_t>> fields, size_t size) {
    Packer p(size);
    for (auto& f : fields) p.u32(f.first, f.second);
    p.bytes().resize(size);
    return p.bytes();
}

class SkeletonTest : public rpctest::RpcTest {
  protected:
    int Run(uint32_t sc, std::vector<std::vector<uint8_t>>& bufs) {
        std::vector<zipcall_arg> args;
        for (auto& b : bufs)
            args.push_back(Buf(b.empty() ? nullptr : b.data(), static_cast<uint32_t>(b.size())));
        return rpctest::InvokeExact(rt_, remote_, sc, args);
    }
};

TEST_F(SkeletonTest, MalformedCallsAreRefusedBeforeTheMethodRuns) {
    const uint32_t h = OpenInstance();
    const auto W = [](uint32_t m, uint32_t in, uint32_t out) {
        return ZIPCALL_SCALARS_MAKEX(0, m, in, out, 0, 0);
    };
    std::vector<LayoutCase> cases = {
        {"touch event output of 2439 bytes",
         W(12, 1, 1),
         {prim({{0, h}}, 4), std::vector<uint8_t>(2439)},
         kBad,
         false},
        // Accepted: the framework answers for its state (not initialised).
        {"touch event output of 2440 bytes",
         W(12, 1, 1),
         {prim({{0, h}}, 4), std::vector<uint8_t>(2440)},
         3,
         false},
        {"touch event without primary output",
         W(12, 2, 0),
         {prim({{0, h}}, 4), std::vector<uint8_t>(2440)},
         kBad,
         false},
        {"extended method 30", W(31, 1, 0), {prim({{0, 30}, {4, 1}}, 8)}, kUnsup, false},
        {"extended method 43", W(31, 1, 0), {prim({{0, 43}, {4, 1}}, 8)}, kUnsup, false},
        {"extended method without input buffer",
         W(31, 0, 1),
         {std::vector<uint8_t>(8)},
         kBad,
         false},
        {"extended method with 3-byte input", W(31, 1, 0), {std::vector<uint8_t>(3)}, kBad, false},
        {"packet count above its buffer",
         W(11, 2, 1),
         {prim({{0, h}, {4, 101}}, 8), std::vector<uint8_t>(100), std::vector<uint8_t>(4)},
         kBad,
         false},
        {"logging switch with 4-byte input", W(9, 1, 0), {prim({{0, h}}, 4)}, kBad, false},
        {"command with 16-byte input",
         W(19, 3, 2),
         {std::vector<uint8_t>(16), std::vector<uint8_t>(8), std::vector<uint8_t>(0),
          std::vector<uint8_t>(8), std::vector<uint8_t>(64)},
         kBad,
         false},
        {"register read of 5 into 9 bytes",
         W(17, 1, 1),
         {prim({{0, h}, {4, 0x6000 | (5u << 16)}, {8, 5}}, 12), std::vector<uint8_t>(9)},
         kBad,
         false},
        {"register read of 4 into 9 bytes",
         W(17, 1, 1),
         {prim({{0, h}, {4, 0x6000 | (4u << 16)}, {8, 4}}, 12), std::vector<uint8_t>(9)},
         0,
         true},
        {"command argument count above its buffer",
         W(19, 3, 2),
         {prim({{0, h}, {4, 5}, {8, 3}, {12, 16}}, 17),
          {'h', 'e', 'l', 'p', 0},
          std::vector<uint8_t>(8),
          std::vector<uint8_t>(8),
          std::vector<uint8_t>(16)},
         kBad,
         false},
        {"version buffer count above its buffer",
         W(31, 1, 2),
         {prim({{0, 42}, {4, 9}}, 8), std::vector<uint8_t>(4), std::vector<uint8_t>(8)},
         kBad,
         false},
    };
    for (LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        dak_hook_log_clear();
        int r = Run(c.sc, c.bufs);
        if (c.expectNotBad) {
            EXPECT_NE(r, kBad);
            EXPECT_NE(r, kUnsup);
        } else {
            EXPECT_EQ(r, c.expect);
        }
        if (r == kBad || r == kUnsup) {
            // Refused calls log nothing: no method ran.
            EXPECT_EQ(dak_hook_log_count("[DRV] : "), 0u);
            EXPECT_EQ(dak_hook_log_count("[FWK] : "), 0u);
        }
    }
    EXPECT_EQ(client_->CloseSys(h), 0);
}

// The method word says how many descriptors of each kind there are; a layout
// whose buffer would lie past them is refused without touching the array
// beyond its end (the arrays here are exactly as long as the word says).
TEST_F(SkeletonTest, TooFewDescriptorsOfAKindAreRefusedWithoutReadingPastTheArray) {
    const uint32_t h = OpenInstance();
    struct Case {
        const char* name;
        uint32_t sc;
        std::vector<std::vector<uint8_t>> bufs;
        bool refused;
    };
    std::vector<uint8_t> pkt(64, 0);
    std::vector<Case> cases = {
        // Enough descriptors in total, but no primary output.
        {"set params: 2 inputs, no output",
         ZIPCALL_SCALARS_MAKE(11, 2, 0),
         {prim({{0, h}, {4, 64}}, 8), pkt},
         true},
        // The packet buffer is absent: only an empty packet could pass.
        {"set params: packet absent, count 64",
         ZIPCALL_SCALARS_MAKE(11, 1, 1),
         {prim({{0, h}, {4, 64}}, 8), std::vector<uint8_t>(4)},
         true},
        {"set params: packet absent, count 0",
         ZIPCALL_SCALARS_MAKE(11, 1, 1),
         {prim({{0, h}, {4, 0}}, 8), std::vector<uint8_t>(4)},
         false},
        {"config property: output sequence absent",
         ZIPCALL_SCALARS_MAKE(10, 1, 1),
         {prim({{0, h}, {4, 16}}, 8), std::vector<uint8_t>(4)},
         true},
        {"log flush: output sequence absent",
         ZIPCALL_SCALARS_MAKE(14, 1, 0),
         {prim({{0, h}, {4, 10}}, 8)},
         true},
        {"versions: output sequence absent",
         ZIPCALL_SCALARS_MAKE(31, 1, 1),
         {prim({{0, 42}, {4, 8}}, 8), std::vector<uint8_t>(4)},
         true},
        {"command: four inputs, one output",
         ZIPCALL_SCALARS_MAKE(19, 4, 1),
         {prim({{0, h}, {4, 5}, {12, 16}}, 17),
          {'h', 'e', 'l', 'p', 0},
          std::vector<uint8_t>(0),
          std::vector<uint8_t>(0),
          std::vector<uint8_t>(8)},
         true},
        {"gesture use case init: no output",
         ZIPCALL_SCALARS_MAKE(27, 2, 0),
         {prim({{0, 0}, {4, 1}, {8, 4}}, 12), std::vector<uint8_t>(4)},
         true},
        {"gesture set param: parameters absent",
         ZIPCALL_SCALARS_MAKE(31, 1, 0),
         {prim({{0, 33}, {4, 1}, {8, 32}}, 12)},
         true},
        {"touch event: one descriptor", ZIPCALL_SCALARS_MAKE(12, 1, 0), {prim({{0, h}}, 4)}, true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        int r = Run(c.sc, c.bufs);
        if (c.refused) {
            EXPECT_EQ(r, kBad);
        } else {
            EXPECT_NE(r, kBad);
        }
    }
    // Handles are counted by kind too: close needs an input handle, open an
    // output handle.
    std::vector<uint8_t> uriLen = prim({{0, 6}}, 4);
    std::vector<uint8_t> uri = {'t', 'o', 'u', 'c', 'h', 0};
    std::vector<zipcall_arg> openNoHandle = {Buf(uriLen.data(), 4), Buf(uri.data(), 6),
                                             Buf(nullptr, 0)};
    EXPECT_EQ(
        rpctest::InvokeExact(rt_, remote_, ZIPCALL_SCALARS_MAKEX(0, 0, 3, 0, 0, 0), openNoHandle),
        kBad);
    std::vector<zipcall_arg> closeNoHandle = {Buf(nullptr, 0)};
    EXPECT_EQ(
        rpctest::InvokeExact(rt_, remote_, ZIPCALL_SCALARS_MAKEX(0, 1, 1, 0, 0, 0), closeNoHandle),
        kBad);
    // No array at all for a word that claims descriptors.
    EXPECT_EQ(rt_.Invoke(remote_, ZIPCALL_SCALARS_MAKE(5, 1, 0), nullptr), kBad);
    // A descriptor without memory behind a nonzero length.
    std::vector<zipcall_arg> nullPrim = {Buf(nullptr, 4)};
    EXPECT_EQ(rpctest::InvokeExact(rt_, remote_, ZIPCALL_SCALARS_MAKE(5, 1, 0), nullPrim), kBad);
    EXPECT_EQ(client_->CloseSys(h), 0);
}

TEST_F(SkeletonTest, OpenNeedsAUriThatEndsWithItsNul) {
    struct Case {
        const char* name;
        uint32_t count;
        std::vector<uint8_t> uri;
        int expect;
    };
    std::vector<Case> cases = {
        {"terminated", 6, {'t', 'o', 'u', 'c', 'h', 0}, 0},
        {"no NUL at the end", 5, {'t', 'o', 'u', 'c', 'h'}, kBad},
        {"NUL only past the count", 5, {'t', 'o', 'u', 'c', 'h', 0}, kBad},
        {"empty", 0, {0}, kBad},
        {"count above the buffer", 7, {'t', 'o', 'u', 'c', 'h', 0}, kBad},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> len = prim({{0, c.count}}, 4);
        zipcall_arg out;
        std::memset(&out, 0, sizeof out);
        std::vector<zipcall_arg> args = {
            Buf(len.data(), 4), Buf(c.uri.data(), static_cast<uint32_t>(c.uri.size())), out};
        EXPECT_EQ(rpctest::InvokeExact(rt_, remote_, ZIPCALL_SCALARS_MAKEX(0, 0, 2, 0, 0, 1), args),
                  c.expect);
    }
}

// A method that fails leaves the primary output exactly as the host gave it.
TEST_F(SkeletonTest, FailedCallsWriteNoOutput) {
    const uint32_t forged = 0x12345678u;
    {
        std::vector<uint8_t> in = prim({{0, forged}, {4, 16}}, 8);
        std::vector<uint8_t> pkt(16, 0);
        std::vector<uint8_t> out(4, 0xAB);
        zipcall::Call c(11);
        c.In(in.data(), 8).In(pkt.data(), 16).Out(out.data(), 4);
        EXPECT_EQ(c.Invoke(rt_, remote_), 1);
        EXPECT_EQ(out, std::vector<uint8_t>(4, 0xAB));
    }
    {
        std::vector<uint8_t> in = prim({{0, forged}}, 4);
        std::vector<uint8_t> out(2440, 0xAB);
        zipcall::Call c(12);
        c.In(in.data(), 4).Out(out.data(), 2440);
        EXPECT_EQ(c.Invoke(rt_, remote_), 1);
        EXPECT_EQ(out, std::vector<uint8_t>(2440, 0xAB));
    }
    {
        // Versions into a 4-byte buffer: the framework's own status, no result.
        std::vector<uint8_t> in = prim({{0, 42}, {4, 4}}, 8);
        std::vector<uint8_t> out(4, 0xAB);
        std::vector<uint8_t> buf(4, 0xCD);
        zipcall::Call c(42);
        c.In(in.data(), 8).Out(out.data(), 4).Out(buf.data(), 4);
        EXPECT_EQ(c.Invoke(rt_, remote_), 4);
        EXPECT_EQ(out, std::vector<uint8_t>(4, 0xAB));
        EXPECT_EQ(buf, std::vector<uint8_t>(4, 0xCD));
    }
}

TEST_F(SkeletonTest, VersionsTravelAsExtendedMethod) {
    uint16_t magic = 0, items = 0;
    std::vector<uint32_t> words;
    ASSERT_EQ(client_->GetIntfVersions(&magic, &items, &words), 0);
    EXPECT_EQ(magic, 0xBEAD);
    EXPECT_EQ(items, 2);
    EXPECT_EQ(words, (std::vector<uint32_t>{0x11110101u, 0x22220100u}));
}

// Sequence buffers need no alignment: u16 and i32 sequences at an odd host
// address reach the method as their elements, and what the method writes into
// an output sequence reaches the host's misaligned buffer.
TEST_F(SkeletonTest, MisalignedTypedSequencesAreCopiedNotRefused) {
    afe_double::Reset();
    vrex_double::Reset();
    const uint32_t h = OpenInstance();
    uint32_t bitmap = 0;
    ASSERT_EQ(client_->SetParams(h, touchd::DefaultConfigPacket(), &bitmap), 0);
    ASSERT_EQ(bitmap, 0u);
    ASSERT_EQ(client_->Init(h), 0);
    // Storage with a byte in front, so data + 1 is odd.
    auto odd = [](std::vector<uint8_t>& v) { return v.data() + 1; };

    {  // Register read into an odd buffer of four words.
        std::vector<uint8_t> in = prim({{0, h}, {4, 0x6000u | (4u << 16)}, {8, 4}}, 12);
        std::vector<uint8_t> out(1 + 8, 0xEE);
        zipcall::Call c(17);
        c.In(in.data(), 12).Out(odd(out), 8);
        ASSERT_EQ(c.Invoke(rt_, remote_), 0);
        EXPECT_EQ(out[0], 0xEE);
        for (uint32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(out[1 + 2 * i] | (out[2 + 2 * i] << 8), static_cast<int>(0x6000 + i)) << i;
        }
    }
    {  // Register write from an odd buffer of three words.
        std::vector<uint8_t> in = prim({{0, h}, {4, 0x6100u | (3u << 16)}, {8, 3}}, 12);
        std::vector<uint8_t> words = {0, 0x01, 0x11, 0x02, 0x22, 0x03, 0x33};
        zipcall::Call c(18);
        c.In(in.data(), 12).In(odd(words), 6);
        ASSERT_EQ(c.Invoke(rt_, remote_), 0);
        const std::vector<afe_double::RegAccess> w = afe_double::Writes();
        ASSERT_FALSE(w.empty());
        EXPECT_EQ(w.back().address, 0x6100);
        EXPECT_EQ(w.back().words, (std::vector<uint16_t>{0x1101, 0x2202, 0x3303}));
    }
    {  // Command arguments (i32) from an odd buffer.
        const std::string cmd = "afeWrite";
        std::vector<uint8_t> text(cmd.begin(), cmd.end());
        text.push_back(0);
        zipcall::Packer p(17);
        p.u32(0, h).u32(4, static_cast<uint32_t>(text.size())).u32(8, 3).u32(12, 64).u8(16, 255);
        std::vector<uint8_t> in = p.bytes();
        std::vector<uint8_t> args(1 + 12, 0);
        const int32_t values[3] = {0x6200, 0x0A0B, 0x0C0D};
        std::memcpy(odd(args), values, sizeof values);
        std::vector<uint8_t> res(8, 0);
        std::vector<uint8_t> out(64, 0);
        zipcall::Call c(19);
        c.In(in.data(), 17)
            .In(text.data(), static_cast<uint32_t>(text.size()))
            .In(odd(args), 12)
            .Out(res.data(), 8)
            .Out(out.data(), 64);
        ASSERT_EQ(c.Invoke(rt_, remote_), 0);
        const std::vector<afe_double::RegAccess> w = afe_double::Writes();
        ASSERT_FALSE(w.empty());
        EXPECT_EQ(w.back().address, 0x6200);
        EXPECT_EQ(w.back().words, (std::vector<uint16_t>{0x0A0B, 0x0C0D}));
    }
    EXPECT_EQ(client_->DeInit(h), 0);
    EXPECT_EQ(client_->CloseSys(h), 0);
}

// Handles are registry ids: a forged id, 0, or the id of a closed instance is
// refused by every method, and nothing is dereferenced.
TEST_F(SkeletonTest, ForgedAndStaleHandlesAreRefused) {
    const uint32_t stale = OpenInstance();
    ASSERT_EQ(client_->CloseSys(stale), 0);
    const uint32_t live = OpenInstance();
    for (uint32_t bad : {0u, 0x12345678u, 0xFFFFFFFFu, stale, live + 1, live ^ 0x80000000u}) {
        SCOPED_TRACE(bad);
        touchd::Event ev;
        int32_t size = 0;
        uint32_t bitmap = 0;
        std::vector<uint8_t> pkt = touchd::DefaultConfigPacket();
        EXPECT_EQ(client_->SetParams(bad, pkt, &bitmap), 1);
        EXPECT_EQ(client_->Init(bad), 1);
        EXPECT_EQ(client_->Start(bad), 1);
        EXPECT_EQ(client_->Stop(bad), 1);
        EXPECT_EQ(client_->GetTouchEvent(bad, &ev), 1);
        EXPECT_EQ(client_->GetLogBufSize(bad, &size), 1);
        EXPECT_EQ(client_->SetTTW(bad, 0x60), 1);
        EXPECT_EQ(client_->DeInit(bad), 1);
        EXPECT_EQ(client_->CloseSys(bad), 1);
    }
    EXPECT_EQ(client_->CloseSys(live), 0);
}

TEST(ZipcallCall, ArgumentsPastTheInPlaceRoomKeepTheirOrder) {
    // More buffers and handles than a call keeps in place: the argument array
    // still lists inputs, outputs, input handles, output handles in order,
    // and a copy of the call lists the same.
    uint8_t bytes[40] = {};
    zipcall::Call c(5);
    for (uint32_t i = 0; i < 12; ++i) c.In(bytes + i, i + 1);
    for (uint32_t i = 0; i < 10; ++i) c.Out(bytes + 20 + i, 100 + i);
    for (uint64_t h = 0; h < 9; ++h) c.InHandle(0x1000 + h);
    c.OutHandle();
    EXPECT_EQ(c.Word(), static_cast<uint32_t>(ZIPCALL_SCALARS_MAKEX(0, 5, 12, 10, 9, 1)));
    ASSERT_EQ(c.ArgCount(), 32u);
    zipcall::Call copy = c;
    for (zipcall::Call* call : {&c, &copy}) {
        const zipcall_arg* a = call->Args();
        ASSERT_NE(a, nullptr);
        for (uint32_t i = 0; i < 12; ++i) {
            EXPECT_EQ(a[i].buf.pv, bytes + i) << i;
            EXPECT_EQ(a[i].buf.nLen, i + 1) << i;
        }
        for (uint32_t i = 0; i < 10; ++i) {
            EXPECT_EQ(a[12 + i].buf.pv, bytes + 20 + i) << i;
            EXPECT_EQ(a[12 + i].buf.nLen, 100 + i) << i;
        }
        for (uint64_t h = 0; h < 9; ++h) EXPECT_EQ(a[22 + h].h64, 0x1000 + h) << h;
        EXPECT_EQ(a[31].h64, 0u);
    }
    // No arguments: no array; exactly one: an array holding it.
    zipcall::Call none(3), one(3);
    EXPECT_EQ(none.Args(), nullptr);
    one.InHandle(7);
    ASSERT_NE(one.Args(), nullptr);
    EXPECT_EQ(one.Args()[0].h64, 7u);
    // An output handle the remote side writes is read back from the array.
    c.Args()[31].h64 = 0xBEEF;
    EXPECT_EQ(c.OutHandleValue(), 0xBEEFu);
}

}  // namespace
