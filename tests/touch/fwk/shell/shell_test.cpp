// The command shell as the host sees it: every command goes through
// KYT_SendCommand on the RPC skeleton, into the framework and on to the AFE
// and algorithm doubles.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "afe_hal_double.h"
#include "dak/dak_hooks.h"
#include "fwk/kyt_cmd.h"
#include "common/kyt_debug_trace.h"
#include "osal/mm_memory.h"
#include "osal/mm_osal.h"
#include "touch_client.h"
#include "vrex_double.h"
#include "zipcall/zipcall_runtime.h"
#include "transport/zipcall_touch.h"

namespace {

// The algorithm double records this value for a command sent without an argument: resetBaseline
// with no arguments is expected to arrive as id 1 with value 0x7FFFFFFF.
constexpr int32_t kNoValue = 0x7FFFFFFF;
constexpr uint8_t kLevelAll = 0;
constexpr uint8_t kLevelDebug = 255;
// Levels do not order by number alone. 254 runs every command in the table, while 255, though
// larger, is refused the two commands whose access is 254, such as setChipName.
constexpr uint8_t kLevelRoot = 254;

// The tests compare replies with these usage texts character for character, so a change to a tab
// or line break in the shell's wording has to be made here too.
const char kIdleTimeoutUsage[] =
    "setIdleTimeout timeout\n\ttimeout\n\t\tTimeout in milliseconds\n\t\tSet to negative value "
    "to disable idle timeout\n";
const char kAfeReadUsage[] =
    "afeRead address number_of_words\n\tRead from AFE number_of_words starting at address\n";
const char kAfeWriteUsage[] =
    "afeWrite address word0 word1 word2 ...\n\tWrite words to AFE starting at address\n";
const char kRunAfeTestUsage[] =
    "runAFETest test_id arg0 arg1 arg2 ...\n\ttest_id\n\t\t1\tnoise scan\n\t\t2\tsensor tuning\n";

// Builds the whole reply to bad arguments. The usage already ends in a newline and one more
// follows, so such a reply closes with an empty line.
std::string Invalid(const char* usage) {
    return std::string("Invalid arguments\n\n") + usage + "\n";
}

// Two failures are kept apart here: rc is the outcome of the remote call, result the command's own
// answer. Bad arguments give rc 0 with result -1 and a usage text, while an unknown command gives
// rc 1 and no result at all.
struct Reply {
    int rc = -1;
    int32_t result = 0;
    uint32_t used = 0;
    bool primWritten = false;
    std::string text;  // the output buffer up to its first NUL
};

// The newline that ends the text adds no extra entry, but an empty line in the middle gives an
// empty string, which is why callers test empty() before they look at l[0].
std::vector<std::string> Lines(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream ss(s);
    std::string l;
    while (std::getline(ss, l)) out.push_back(l);
    return out;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t Count(const std::string& s, const std::string& needle) {
    size_t n = 0;
    for (size_t p = s.find(needle); p != std::string::npos; p = s.find(needle, p + 1)) n++;
    return n;
}

// Each test gets its own runtime, remote handle and opened framework. Nothing is configured or
// started after SetUp: a test calls Init or Start for the state it needs, and TearDown undoes just
// what the two flags record.
class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The skeleton refers to the shell weakly; a strong reference pulls
        // it out of the static library.
        static auto* volatile shell = &Kyt_HandleCommand;
        // The pointer itself is volatile, so this read has to happen and the reference to the
        // shell stays in the binary.
        ASSERT_NE(shell, nullptr);
        // The doubles and the log keep their records outside the fixture, so they are emptied
        // before the framework opens. Otherwise the counts in one test would include calls made by
        // the one before.
        afe_double::Reset();
        vrex_double::Reset();
        dak_hook_log_clear();
        rt_.Attach(Zipcall_Touch_skel_handle_invoke);
        ASSERT_EQ(rt_.Open("touch", &remote_), 0);
        client_ = std::make_unique<touchd::Client>(rt_, remote_);
        ASSERT_EQ(client_->OpenSys(&h_), 0);
    }
    // Undoes the states in reverse: stop, deinit, close, then the client, then the remote handle
    // it was built on. A test that starts the framework through client_ must set started_ itself,
    // or the Stop here is skipped.
    void TearDown() override {
        if (started_) {
            EXPECT_EQ(client_->Stop(h_), 0);
        }
        if (inited_) {
            EXPECT_EQ(client_->DeInit(h_), 0);
        }
        EXPECT_EQ(client_->CloseSys(h_), 0);
        client_.reset();
        EXPECT_EQ(rt_.Close(remote_), 0);
    }

    // The configuration goes in before Init. An ASSERT that fails here returns from this helper
    // before inited_ is set, so TearDown does not deinit a framework that was not initialised.
    void Init() {
        uint32_t bitmap = 0;
        ASSERT_EQ(client_->SetParams(h_, touchd::DefaultConfigPacket(), &bitmap), 0);
        ASSERT_EQ(client_->Init(h_), 0);
        inited_ = true;
    }
    // A fatal failure inside Init ends Init alone, so Start still goes on to client_->Start. The
    // test then fails on the first assertion but reports the later ones as well.
    void Start() {
        Init();
        ASSERT_EQ(client_->Start(h_), 0);
        started_ = true;
    }

    // One KYT_SendCommand with the name buffer, argument array and output
    // buffer exactly as given.
    Reply Raw(const void* name, uint32_t nameLen, const std::vector<int32_t>& args, char* out,
              uint32_t outLen, uint8_t level) {
        // Four 32-bit words at offsets 0, 4, 8 and 12 and the level byte at 16 make 17 bytes. The
        // word at 8 counts arguments, not bytes: three arguments give 3 here and a 12-byte buffer
        // below.
        zipcall::Packer in(17);
        in.u32(0, h_)
            .u32(4, nameLen)
            .u32(8, static_cast<uint32_t>(args.size()))
            .u32(12, outLen)
            .u8(16, level);
        // The 0xEE fill makes an untouched result block recognisable, since a successful command
        // would otherwise look the same as one that wrote zeros.
        std::vector<uint8_t> prim(8, 0xEE);
        zipcall::Call c(touchd::kSendCommand);
        // The buffers are matched by position: the packed block, the name and the arguments go in,
        // then the result block and the text come out. Changing the order would hand the skeleton
        // the wrong buffer.
        c.In(in.data(), 17)
            .In(name, nameLen)
            .In(args.data(), static_cast<uint32_t>(args.size() * sizeof(int32_t)))
            .Out(prim.data(), 8)
            .Out(out, outLen);
        Reply r;
        r.rc = c.Invoke(rt_, remote_);
        r.primWritten = zipcall::rd32(prim.data(), 0) != 0xEEEEEEEEu ||
                        zipcall::rd32(prim.data(), 4) != 0xEEEEEEEEu;
        // When primWritten is false, result and used still hold the 0xEE fill, so a test should
        // look at rc or primWritten before it relies on them.
        r.result = static_cast<int32_t>(zipcall::rd32(prim.data(), 0));
        r.used = zipcall::rd32(prim.data(), 4);
        // strnlen keeps the copy inside the buffer even if no NUL was written, and a null or empty
        // buffer leaves the text empty.
        if (out != nullptr && outLen > 0) r.text.assign(out, strnlen(out, outLen));
        return r;
    }

    // The usual way to send a command: the name goes out with its NUL, so "help" has length 5, and
    // the output starts zeroed. Each successful call also has its count checked: text length plus
    // one for the NUL, or 0 when there is no text. Tests that need an unusual buffer call Raw
    // instead.
    Reply Send(const std::string& name, const std::vector<int32_t>& args = {},
               uint8_t level = kLevelDebug, uint32_t outLen = 16384) {
        std::string n = name + '\0';
        std::vector<char> out(outLen, 0);
        Reply r = Raw(n.data(), static_cast<uint32_t>(n.size()), args, out.data(), outLen, level);
        if (r.rc == 0) {
            EXPECT_EQ(r.used, r.text.empty() ? 0u : r.text.size() + 1) << name;
        }
        return r;
    }

    // Declared before client_, which is built on it. Members are destroyed in reverse order, so
    // the client goes first even when TearDown's explicit reset is not reached.
    zipcall::Runtime rt_;
    zipcall::RemoteHandle remote_ = 0;
    std::unique_ptr<touchd::Client> client_;
    uint32_t h_ = 0;
    bool inited_ = false;
    bool started_ = false;
};

// --- the shell ----------------------------------------------------------------

// Command names of the table with their access levels.
const std::vector<std::pair<std::string, int>> kTable = {
    {"setPktTestRun", 0},
    {"setIdleTimeout", 0},
    {"resetBaseline", 0},
    {"enableBaselineUpdate", 255},
    {"enableFrequencySearch", 255},
    {"triggerFrequencySearch", 0},
    {"disableTouchReport", 255},
    {"algoCommand", 255},
    {"enableGripRejection", 0},
    {"enableGloveSupport", 0},
    {"getUXEvent", 255},
    {"setTTWMode", 255},
    {"disablePanelNormalization", 255},
    {"setAfePowerMode", 0},
    {"setAfeOpPt", 0},
    {"getAfeHwCap", 255},
    {"getAfeOpPts", 0},
    {"setAfeParams", 255},
    {"getAfeParams", 255},
    {"getAfeParamsList", 255},
    {"runAFETest", 255},
    {"noiseScan", 0},
    {"sensorTuning", 0},
    {"productionTest", 0},
    {"setChipName", 254},
    {"setChipSerialNumber", 254},
    {"afeRead", 255},
    {"afeRegdump", 255},
    {"afeWrite", 255},
    {"getAfeIrqState", 255},
    {"setAfeIrqTimeout", 255},
    {"genericCommandTest", 255},
    {"dumpDebugTrace", 255},
    {"checkStackCorruption", 255},
    {"checkHeapCorruption", 255},
    {"version", 0},
    {"help", 0},
};

// Checks both which commands are listed and their order, because the vectors are compared element
// by element. By the table, levels 0 and 100 see 14 commands, 255 sees 35 and 254 sees all 37. A
// new command needs an entry in kTable at its place, and the size below raised.
TEST_F(ShellTest, HelpListsTheCommandsEachLevelMayRun) {
    ASSERT_EQ(kTable.size(), 37u);
    for (int level : {0, 100, 255, 254}) {
        Reply r = Send("help", {}, static_cast<uint8_t>(level));
        ASSERT_EQ(r.rc, 0) << level;
        // Each usage text starts with its command at the start of a line; the
        // rest of its lines are indented.
        std::vector<std::string> listed;
        // The command name ends at the first space. A usage line without one gives npos, and
        // substr then keeps the whole line.
        for (const std::string& l : Lines(r.text))
            if (!l.empty() && l[0] != '\t') listed.push_back(l.substr(0, l.find(' ')));
        std::vector<std::string> expected;
        // The access 254 has to be excluded before the comparison: 254 <= 255 holds, so a plain
        // comparison would list setChipName for level 255.
        for (const auto& [name, access] : kTable)
            if (level == 254 || (access != 254 && access <= level)) expected.push_back(name);
        EXPECT_EQ(listed, expected) << "level " << level;
    }
    // Twenty characters cover the first line, its newline and the tab that opens the next: 13 for
    // the name, 5 for " mode", then 2.
    EXPECT_EQ(Send("help", {}, 0).text.substr(0, 20), "setPktTestRun mode\n\t");
}

// A command above the caller's level is answered just like one that does not exist: rc 1, no
// result and the same log message. The first five names are sent at level 254, so there it is the
// name that fails and not the level.
TEST_F(ShellTest, UnknownRefusedOrWronglyCasedNamesAreNotFound) {
    struct Case {
        const char* name;
        uint8_t level;
    } cases[] = {
        {"HELP", kLevelRoot}, {"Help", kLevelRoot},          {"helpx", kLevelRoot},
        {"", kLevelRoot},     {"nosuchcommand", kLevelRoot}, {"setChipName", kLevelDebug},
        {"getAfeHwCap", 100}, {"afeWrite", kLevelAll},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the single message expected below belongs to this name.
        dak_hook_log_clear();
        Reply r = Send(c.name, {}, c.level);
        EXPECT_EQ(r.rc, 1) << c.name;
        EXPECT_FALSE(r.primWritten) << c.name;
        EXPECT_EQ(dak_hook_log_count("[FWK] : Kyt_HandleCommand: Command not found", 3), 1u)
            << c.name;
    }
    // Level 100 still runs the commands open to everyone.
    EXPECT_EQ(Send("getAfeOpPts", {}, 100).rc, 0);
}

// A name ends at its first NUL or at the end of the buffer, whichever comes first, and must then
// equal a command in full. So "help" in 4 bytes without a NUL matches, while "he\0p" is looked up
// as "he" and fails.
TEST_F(ShellTest, NameMustEndInsideTheHostBuffer) {
    // Each name in a heap block of exactly its length: a look past it would
    // be caught by AddressSanitizer.
    struct Case {
        std::string bytes;
        bool found;
    } cases[] = {
        {"help", true},  // ends exactly at the buffer's end
        {std::string("help\0junk", 9), true},
        {"helpX", false},  // runs on past the name
        {"hel", false},    // a prefix
        {"vers", false},   // a prefix of "version", no NUL in the buffer
        {std::string("he\0p", 4), false},
    };
    for (const Case& c : cases) {
        // No NUL is added to the block, unlike in Send, so the length passed along is the one
        // thing that marks its end.
        std::unique_ptr<char[]> name(new char[c.bytes.size()]);
        memcpy(name.get(), c.bytes.data(), c.bytes.size());
        std::vector<char> out(8192, 0);
        Reply r = Raw(name.get(), static_cast<uint32_t>(c.bytes.size()), {}, out.data(),
                      static_cast<uint32_t>(out.size()), kLevelRoot);
        EXPECT_EQ(r.rc, c.found ? 0 : 1) << c.bytes;
        if (c.found) {
            // The 13 characters are the name of the first command in the list, enough to show that
            // help really ran.
            EXPECT_EQ(r.text.substr(0, 13), "setPktTestRun");
        }
    }
}

// The text is 38 characters long, so the count is 39. A buffer of 39 bytes is accepted, one of 38
// is refused and keeps 37 characters and a NUL.
TEST_F(ShellTest, OutputIdiomCountsTheNulAndRefusesACutText) {
    Reply full = Send("genericCommandTest");
    ASSERT_EQ(full.rc, 0);
    const std::string text = "hello world!! from genericCommandTest\n";
    EXPECT_EQ(full.text, text);
    EXPECT_EQ(full.used, text.size() + 1);

    // Room for the text and its NUL: accepted.
    std::string name = "genericCommandTest";
    // Filled with 'x' rather than zeros, so the terminating NUL has to come from the shell and not
    // from the buffer's own contents.
    std::vector<char> out(text.size() + 1, 'x');
    Reply fits = Raw(name.data(), static_cast<uint32_t>(name.size()), {}, out.data(),
                     static_cast<uint32_t>(out.size()), kLevelDebug);
    EXPECT_EQ(fits.rc, 0);
    EXPECT_EQ(fits.used, text.size() + 1);

    // Exactly the text's length: no room for the NUL, the text is cut and the
    // call fails without a count.
    std::unique_ptr<char[]> exact(new char[text.size()]);
    Reply cut = Raw(name.data(), static_cast<uint32_t>(name.size()), {}, exact.get(),
                    static_cast<uint32_t>(text.size()), kLevelDebug);
    EXPECT_EQ(cut.rc, 1);
    EXPECT_FALSE(cut.primWritten);
    // Building a string from the raw pointer relies on the NUL that the shell puts at the end of
    // the cut text, since the block was not zeroed.
    EXPECT_EQ(std::string(exact.get()), text.substr(0, text.size() - 1));

    // No output buffer at all.
    Reply none = Raw(name.data(), static_cast<uint32_t>(name.size()), {}, nullptr, 0, kLevelDebug);
    EXPECT_EQ(none.rc, 1);

    // A command that writes nothing reports no text.
    Reply quiet = Send("setIdleTimeout", {250});
    EXPECT_EQ(quiet.rc, 0);
    // A silent command reports 0 and not 1: the NUL is counted only along with a text.
    EXPECT_EQ(quiet.used, 0u);
    EXPECT_EQ(quiet.result, 0);
}

// Bad arguments are not a failed call. rc stays 0 so that the usage text reaches the host, and the
// refusal shows in result.
TEST_F(ShellTest, InvalidArgumentsAnswerWithTheUsage) {
    Reply r = Send("setIdleTimeout", {10, 20});
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.text, Invalid(kIdleTimeoutUsage));
    EXPECT_EQ(dak_hook_log_count("[FWK] : Kyt_SetIdleTimeout: Arguments invalid", 3), 1u);

    // No argument where one is needed: nothing past the empty array is read.
    dak_hook_log_clear();
    Reply pkt = Send("setPktTestRun");
    EXPECT_EQ(pkt.result, -1);
    // rfind with position 0 can match at index 0 alone, so a result of 0 means "starts with". Many
    // checks below use the same form.
    EXPECT_EQ(pkt.text.rfind("Invalid arguments\n\nsetPktTestRun mode\n", 0), 0u);
    EXPECT_EQ(dak_hook_log_count("args =", -1), 0u);
    EXPECT_EQ(dak_hook_log_count("[FWK] : Kyt_SetPktTestRun: argsLen = 0", 3), 1u);
}

TEST_F(ShellTest, EchoAndVersion) {
    Reply echo = Send("genericCommandTest", {7, -2});
    EXPECT_EQ(echo.text,
              "hello world!! from genericCommandTest\ngenericCommandTest: arg[0] = 7\n"
              "genericCommandTest: arg[1] = -2\n");

    // The host has not exchanged interface versions yet, so both read 0.0. This reply has to be
    // taken before GetIntfVersions below, which changes them for the rest of the session.
    Reply v = Send("version", {}, kLevelAll);
    ASSERT_EQ(v.rc, 0);
    EXPECT_NE(v.text.find("DSP Interface Version:\n\tKYT: 0.0\n\tAUE: 0.0\n\n"), std::string::npos)
        << v.text;
    EXPECT_NE(v.text.find("Touch Framework:\n\tVersion: 6.9.0\n\n"), std::string::npos);
    EXPECT_NE(v.text.find("Core Algorithms:\n\tVersion: 4.7.15870120\n\n"), std::string::npos);
    EXPECT_NE(v.text.find("Advanced Use Case Engine:\n\tVersion: 1.31\n\n"), std::string::npos);
    EXPECT_EQ(v.text.rfind("Touch Platform:\n", 0), 0u);
    EXPECT_NE(v.text.find("Analog Front End:\n\tVendor: \n\tProduct Name: double\n"),
              std::string::npos);

    uint16_t magic = 0, items = 0;
    std::vector<uint32_t> words;
    ASSERT_EQ(client_->GetIntfVersions(&magic, &items, &words), 0);
    v = Send("version", {}, kLevelAll);
    EXPECT_NE(v.text.find("\tKYT: 1.1\n\tAUE: 1.0\n\n"), std::string::npos) << v.text;
}

// --- framework and algorithm commands -----------------------------------------

TEST_F(ShellTest, AlgorithmCommandsReachTheAlgorithm) {
    // Without an algorithm instance there is nothing to command.
    EXPECT_EQ(Send("resetBaseline", {}, kLevelAll).rc, 1);
    Start();

    // reaches tells whether the algorithm double receives a command at all, invalid whether the
    // usage comes back. They differ: enableBaselineUpdate without a value is passed on and refused
    // with the usage, algoCommand without an id stops in the shell, and algoCommand 6 is refused
    // without a usage text.
    struct Case {
        const char* name;
        std::vector<int32_t> args;
        bool reaches;
        uint8_t id;
        int32_t value;
        int32_t result;
        bool invalid;
    } cases[] = {
        {"resetBaseline", {}, true, 1, kNoValue, 0, false},
        {"enableBaselineUpdate", {}, true, 0, kNoValue, -1, true},  // value required
        {"enableBaselineUpdate", {1}, true, 0, 1, 0, false},
        {"enableFrequencySearch", {0}, true, 3, 0, 0, false},
        {"triggerFrequencySearch", {}, true, 2, kNoValue, 0, false},
        {"disableTouchReport", {1}, true, 4, 1, 0, false},
        {"disablePanelNormalization", {1}, true, 5, 1, 0, false},
        {"algoCommand", {}, false, 0, 0, -1, true},
        {"algoCommand", {6}, true, 6, kNoValue, -1, false},  // refused by the algorithm
        {"algoCommand", {0x105, 7}, true, 5, 7, 0, false},   // id cut to 8 bits
    };
    for (const Case& c : cases) {
        // Drops the commands of the cases before, so the size checked below counts this case
        // alone.
        vrex_double::Reset();
        Reply r = Send(c.name, c.args);
        EXPECT_EQ(r.rc, 0) << c.name;
        EXPECT_EQ(r.result, c.result) << c.name;
        std::vector<vrex_double::Command> cmds = vrex_double::Commands();
        // Fatal on purpose, because cmds[0] is read next and would not exist if the command had
        // not arrived.
        ASSERT_EQ(cmds.size(), c.reaches ? 1u : 0u) << c.name;
        if (c.reaches) {
            EXPECT_EQ(cmds[0].id, c.id) << c.name;
            EXPECT_EQ(cmds[0].value, c.value) << c.name;
        }
        EXPECT_EQ(r.text.rfind("Invalid arguments\n\n", 0) == 0, c.invalid) << c.name;
    }
}

TEST_F(ShellTest, UxBitsIdleTimeoutAndTouchToWakeMask) {
    Start();
    // The switch takes 0 or 1. The 2 is refused before the first snapshot, which the later replies
    // are compared with.
    EXPECT_EQ(Send("enableGloveSupport", {2}, kLevelAll).result, -1);
    Reply before = Send("getUXEvent");
    ASSERT_EQ(Lines(before.text).size(), 5u);
    // Switching off and then on shows both values, whatever the setting was at the start.
    EXPECT_EQ(Send("enableGloveSupport", {0}, kLevelAll).used, 0u);
    Reply off = Send("getUXEvent");
    EXPECT_EQ(Send("enableGloveSupport", {1}, kLevelAll).rc, 0);
    Reply on = Send("getUXEvent");
    std::vector<std::string> b = Lines(before.text), o = Lines(off.text), n = Lines(on.text);
    EXPECT_EQ(o[1], "GloveSupportEnable = 0");
    EXPECT_EQ(n[1], "GloveSupportEnable = 1");
    // The other four lines must match the first snapshot: the switch changes its own setting and
    // leaves its neighbours alone.
    for (size_t i : {0u, 2u, 3u, 4u}) EXPECT_EQ(n[i], b[i]);
    EXPECT_EQ(n[0].rfind("GripRejectionEnable = ", 0), 0u);
    EXPECT_EQ(n[4].rfind("LowBatteryLevel = ", 0), 0u);

    Reply idle = Send("setIdleTimeout", {-1}, kLevelAll);
    EXPECT_EQ(idle.rc, 0);
    EXPECT_EQ(idle.used, 0u);

    EXPECT_EQ(Send("setTTWMode", {96}).text, "touch-to-wake mask = 0x60");
    // The mask keeps 8 bits: 352 is 0x160, and its low byte is 0x60, the same as for 96.
    EXPECT_EQ(Send("setTTWMode", {352}).text, "touch-to-wake mask = 0x60");
    EXPECT_EQ(afe_double::TtwMask(), 0x60);
    EXPECT_EQ(Send("setTTWMode", {0}).text, "touch-to-wake mask = 0x00");
}

// The run is refused until the framework is started, and the reason is followed directly by the
// usage, with no newline between. Nothing may reach the algorithm in that case.
TEST_F(ShellTest, PacketTestRunNeedsAStartedFramework) {
    Init();
    Reply r = Send("setPktTestRun", {5}, kLevelAll);
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.text.rfind("Framework state 2 currently doesn't allow PKT test, please try again "
                           "later.Invalid arguments\n\nsetPktTestRun mode\n",
                           0),
              0u)
        << r.text;
    EXPECT_TRUE(vrex_double::Commands().empty());

    // Init has already run, so the client is called directly: the fixture's Start would initialise
    // a second time. The flag then makes TearDown stop the framework.
    ASSERT_EQ(client_->Start(h_), 0);
    started_ = true;
    Reply start = Send("setPktTestRun", {5}, kLevelAll);
    EXPECT_EQ(start.rc, 0);
    EXPECT_EQ(start.result, 0);
    Reply stop = Send("setPktTestRun", {0}, kLevelAll);
    EXPECT_EQ(stop.rc, 0);
    // Two commands in all show that each call sends exactly one: a non-zero mode sends id 3 with
    // value 0, and mode 0 sends id 3 with value 1.
    std::vector<vrex_double::Command> cmds = vrex_double::Commands();
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].id, 3);  // frequency search off for the run ...
    EXPECT_EQ(cmds[0].value, 0);
    EXPECT_EQ(cmds[1].id, 3);  // ... and back on after it
    EXPECT_EQ(cmds[1].value, 1);
}

// --- AFE commands ---------------------------------------------------------------

TEST_F(ShellTest, AfeReadPrintsRegistersAndKeepsToItsLimits) {
    Init();
    Reply four = Send("afeRead", {0x6000, 4}, kLevelDebug, 40000);
    EXPECT_EQ(four.rc, 0);
    // The double answers each register with its own address, so a wrong address or a shifted word
    // shows up in the text.
    EXPECT_EQ(four.text, "0x6000 = 0x6000\n0x6001 = 0x6001\n0x6002 = 0x6002\n0x6003 = 0x6003\n");

    dak_hook_log_clear();
    // The space demanded does not shrink with the request: four words need as much as 2048. 36864
    // bytes are refused, and the full read below passes with one byte more.
    Reply small = Send("afeRead", {0x6000, 4}, kLevelDebug, 36864);
    EXPECT_EQ(small.rc, 1);
    EXPECT_EQ(dak_hook_log_count("[FWK] : KytAfe_Read: Output buffer from caller is too small!", 3),
              1u);

    // Too large a count gets an extra line before the usage. The requests below, with a count that
    // is zero, missing or negative or with one argument too many, get the usage alone.
    EXPECT_EQ(Send("afeRead", {0x6000, 3000}, kLevelDebug, 40000).text,
              "Maximum 2048 words supported\n" + Invalid(kAfeReadUsage));
    for (const std::vector<int32_t>& bad :
         {std::vector<int32_t>{0x6000, 0}, std::vector<int32_t>{0x6000},
          std::vector<int32_t>{0x6000, -1}, std::vector<int32_t>{0x6000, 4, 1}}) {
        Reply r = Send("afeRead", bad, kLevelDebug, 40000);
        EXPECT_EQ(r.result, -1);
        EXPECT_EQ(r.text, Invalid(kAfeReadUsage));
    }

    // The full 2048 words arrive in pieces that each fit a transfer buffer.
    Reply all = Send("afeRead", {0x1F800, 2048}, kLevelDebug, 36865);
    ASSERT_EQ(all.rc, 0);
    std::vector<std::string> lines = Lines(all.text);
    ASSERT_EQ(lines.size(), 2048u);
    EXPECT_EQ(lines.front(), "0xF800 = 0xF800");
    EXPECT_EQ(lines.back(), "0xFFFF = 0xFFFF");
    size_t total = 0;
    // Each piece must start where the last one ended, with no gap or overlap. A 32-bit counter is
    // needed, as it ends at 0x10000, which 16 bits cannot hold.
    uint32_t next = 0xF800;
    for (const afe_double::RegAccess& a : afe_double::Reads()) {
        if (a.address < 0xF800) continue;  // the four-register read above
        EXPECT_LE(a.words.size(), 1024u);
        EXPECT_EQ(a.address, next);
        next += static_cast<uint32_t>(a.words.size());
        total += a.words.size();
    }
    EXPECT_EQ(total, 2048u);
}

TEST_F(ShellTest, AfeWriteStaysInsideItsBuffersAndLimits) {
    Init();
    EXPECT_EQ(Send("afeWrite", {0x100}).text, Invalid(kAfeWriteUsage));
    // The first entry is the address, so 2050 arguments ask for 2049 words, one more than allowed.
    std::vector<int32_t> tooMany(2050, 1);
    EXPECT_EQ(Send("afeWrite", tooMany).text,
              "Maximum 2048 words supported\n" + Invalid(kAfeWriteUsage));
    // Both refused requests must leave the hardware untouched. This also makes the next write the
    // first one recorded.
    EXPECT_TRUE(afe_double::Writes().empty());

    // Words keep their low 16 bits; a 2-byte output buffer is never used for
    // staging and stays as it was.
    std::string name = "afeWrite";
    std::vector<int32_t> args = {0x10200, 0x12345, 7};
    // With the two words above these make 102 words after the address. The address 0x10200 becomes
    // 0x0200, and the word 0x12345 becomes 0x2345.
    for (int i = 0; i < 100; i++) args.push_back(i);
    char out[2] = {'q', 'q'};
    Reply r = Raw(name.data(), static_cast<uint32_t>(name.size()), args, out, 2, kLevelDebug);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.used, 0u);
    EXPECT_EQ(out[0], 'q');
    EXPECT_EQ(out[1], 'q');
    std::vector<afe_double::RegAccess> w = afe_double::Writes();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].address, 0x0200);
    ASSERT_EQ(w[0].words.size(), 102u);
    EXPECT_EQ(w[0].words[0], 0x2345);
    EXPECT_EQ(w[0].words[1], 7);

    // 2048 words go out in pieces that each fit a transfer buffer.
    std::vector<int32_t> big = {0x4000};
    for (int i = 0; i < 2048; i++) big.push_back(i);
    EXPECT_EQ(Send("afeWrite", big).rc, 0);
    w = afe_double::Writes();
    // Entry 0 is the write checked above. 2048 words in pieces of at most 1024 need two more, so
    // there are at least three.
    ASSERT_GE(w.size(), 3u);
    size_t total = 0;
    uint32_t next = 0x4000;
    for (size_t i = 1; i < w.size(); i++) {
        EXPECT_LE(w[i].words.size(), 1024u);
        EXPECT_EQ(w[i].address, next);
        // Word i carries the value i, so a piece that starts at 0x4400 must begin with 1024. This
        // catches pieces that are sent to the right address with the wrong data.
        EXPECT_EQ(w[i].words.front(), static_cast<uint16_t>(next - 0x4000));
        next += static_cast<uint32_t>(w[i].words.size());
        total += w[i].words.size();
    }
    EXPECT_EQ(total, 2048u);

    afe_double::Fail("afe_hal_chip_write", AFE_HAL_EIO);
    // An error from the hardware layer fails the whole call with rc 1, unlike bad arguments, which
    // give rc 0 and result -1.
    EXPECT_EQ(Send("afeWrite", {0x100, 1}).rc, 1);
}

TEST_F(ShellTest, AfeParameters) {
    Init();
    // Parameters 10 and 14 cannot be read from here on. The full listing must skip them and go on,
    // which leaves 13 names.
    afe_double::Fail("afe_hal_get_param:10", AFE_HAL_EINVAL, -1);
    afe_double::Fail("afe_hal_get_param:14", AFE_HAL_EINVAL, -1);
    Reply all = Send("getAfeParams");
    std::vector<std::string> names;
    // Keeps the lines that begin with a parameter name. The description of debugMask spreads over
    // lines that start with a tab, and its value stands on a line that starts with a space.
    for (const std::string& l : Lines(all.text))
        if (!l.empty() && l[0] != '\t' && l[0] != ' ') names.push_back(l.substr(0, l.find(' ')));
    EXPECT_EQ(names,
              (std::vector<std::string>{"scanInterval", "reportInterval", "burstFreq", "pulseNum",
                                        "txVolt", "intTime", "intGain", "scanMode", "sigRangeIdx",
                                        "fingerThreshold", "afeMode", "opPtIdx", "debugMask"}));
    EXPECT_NE(all.text.find("scanMode = 2\n"), std::string::npos);
    EXPECT_NE(all.text.find("debugMask\n\tBits[16:31] Idle TTW Debug Logging\n"),
              std::string::npos);
    EXPECT_NE(all.text.find("Coordinate per frame Logging\n = 0\n"), std::string::npos);

    // An unknown id is no error when reading: the call succeeds and writes nothing.
    Reply unknown = Send("getAfeParams", {20});
    EXPECT_EQ(unknown.rc, 0);
    EXPECT_EQ(unknown.used, 0u);

    // Pairs are handled one by one: parameter 9 is taken, the unknown pair 99, 1 is reported, and
    // the update still goes through, as the read that follows confirms.
    EXPECT_EQ(Send("setAfeParams", {9, 40, 99, 1}).text,
              "fingerThreshold = 40\n[99, 1] was bad\nSUCCESS\n");
    EXPECT_EQ(Send("getAfeParams", {9}).text, "fingerThreshold = 40\n");
    EXPECT_EQ(
        Send("setAfeParams", {9})
            .text.rfind(
                "Odd number of arguments! Arguments should be in id-value pairInvalid arguments\n",
                0),
        0u);
    EXPECT_EQ(Send("setAfeParams").result, -1);
    afe_double::Fail("afe_hal_update_params", AFE_HAL_EIO);
    Reply failed = Send("setAfeParams", {1, 5000});
    EXPECT_EQ(failed.result, -1);
    // The new value is listed before the update is tried, so its line appears even though the
    // update fails. The failure shows in result, and the text still reaches the host.
    EXPECT_EQ(failed.text, "reportInterval = 5000\nParameter update FAILED!!!\n");

    Reply list = Send("getAfeParamsList");
    EXPECT_EQ(list.text.rfind("[ID]\t[Name]\n0\tscanInterval\n1\treportInterval\n", 0), 0u);
    EXPECT_NE(
        list.text.find("\n14\t\tBit 30: TTW MCU Shared memdump and State Info\tBit 31: Unused\n"),
        std::string::npos);
}

TEST_F(ShellTest, CapabilityAndOperatingPoints) {
    Init();
    afe_hal_hw_cap cap{};
    cap.tx_lines = 16;
    cap.rx_lines = 32;
    cap.scan_mode = 0;
    cap.num_op_pts = 2;
    cap.power_mode[AFE_HAL_POWER_MODE_ACTIVE].enabled = true;
    cap.power_mode[AFE_HAL_POWER_MODE_ACTIVE].noise_mode[0].num_of_classes = 3;
    cap.power_mode[AFE_HAL_POWER_MODE_ACTIVE].noise_mode[0].num_of_op_pts_per_class = 2;
    // Replaced after Init, and again further down. Each command has to ask the AFE for its
    // capability at the time it runs, or the later replies would show old values.
    afe_double::SetHwCap(cap);

    Reply dbg = Send("getAfeHwCap", {}, kLevelDebug);
    EXPECT_EQ(dbg.text.rfind("txLines = 16\nrxLines = 32\nnumButtons = 0\npitchSizeUm = 0\n"
                             "scanMode = No scan mode specified\nnumOpPts = 2\n",
                             0),
              0u)
        << dbg.text;
    EXPECT_NE(dbg.text.find("powerModeOpPts =\n\tACTIVE:\n\t\tbscanCapability = 0\n"
                            "\t\tnoiseHandlingMode[0]:\n\t\t\tnumOfClasses = 3\n"
                            "\t\t\tnumOfOpPtsPerClass = 2\n"),
              std::string::npos);
    // Noise modes without classes and power modes that are not enabled are left out. Just the
    // first noise mode of ACTIVE was filled in above.
    EXPECT_EQ(dbg.text.find("noiseHandlingMode[1]"), std::string::npos);
    EXPECT_EQ(dbg.text.find("SLEEP"), std::string::npos);
    // Level 254 may run every command, yet it does not get the power mode section that level 255
    // gets. The rest of the listing is still there.
    Reply root = Send("getAfeHwCap", {}, kLevelRoot);
    EXPECT_EQ(root.text.find("powerModeOpPts"), std::string::npos);
    EXPECT_NE(root.text.find("numNoiseFrameFreqShift = 0\n"), std::string::npos);

    // Here 3 prints two mode names, where 0 above printed the text for no mode.
    cap.scan_mode = 3;
    afe_double::SetHwCap(cap);
    EXPECT_NE(Send("getAfeHwCap").text.find("scanMode = SELF, MUTUAL\n"), std::string::npos);

    Reply ops = Send("getAfeOpPts", {}, kLevelAll);
    EXPECT_EQ(Count(ops.text, "Operating Point #"), 2u);
    EXPECT_EQ(ops.text.rfind("Operating Point #0:\n\tscanInterval = 0\n\treportInterval = 0\n", 0),
              0u);
    EXPECT_NE(ops.text.find("\tscanMode = No scan mode specified\n"), std::string::npos);

    // No operating points is a valid answer with no text, but a count of 11 is refused and fails
    // the call.
    cap.num_op_pts = 0;
    afe_double::SetHwCap(cap);
    EXPECT_EQ(Send("getAfeOpPts", {}, kLevelAll).used, 0u);
    cap.num_op_pts = 11;
    afe_double::SetHwCap(cap);
    EXPECT_EQ(Send("getAfeOpPts", {}, kLevelAll).rc, 1);
    afe_double::Fail("afe_hal_get_hw_cap", AFE_HAL_EIO);
    EXPECT_EQ(Send("getAfeHwCap").rc, 1);
}

TEST_F(ShellTest, PowerModeAndOperatingPointFollowStateAndScanMode) {
    Init();
    Reply early = Send("setAfePowerMode", {2}, kLevelAll);
    EXPECT_EQ(early.result, -1);
    EXPECT_EQ(
        early.text,
        "Framework state 2 currently doesn't allow power mode change, please try again later");
    ASSERT_EQ(client_->Start(h_), 0);
    started_ = true;

    // Once the framework runs, modes 1 and 2 are accepted in silence, while 3 is answered with the
    // usage.
    EXPECT_EQ(Send("setAfePowerMode", {3}, kLevelAll).text.rfind("Invalid arguments\n", 0), 0u);
    Reply active = Send("setAfePowerMode", {2}, kLevelAll);
    EXPECT_EQ(active.rc, 0);
    EXPECT_EQ(active.used, 0u);
    EXPECT_EQ(Send("setAfePowerMode", {1}, kLevelAll).used, 0u);

    // The double's limit: 3 classes of 2 operating points.
    EXPECT_EQ(Send("setAfeOpPt", {10}, kLevelAll).text.rfind("Invalid arguments\n", 0), 0u);
    // Three classes of two points give the indexes 0 to 5, so 6 is the first one refused and 5 the
    // last one accepted.
    EXPECT_EQ(Send("setAfeOpPt", {6}, kLevelAll).text.rfind("Invalid arguments\n", 0), 0u);
    Reply ok = Send("setAfeOpPt", {5}, kLevelAll);
    EXPECT_EQ(ok.rc, 0);
    EXPECT_EQ(ok.used, 0u);
    EXPECT_EQ(Send("getAfeParams", {12}).text, "opPtIdx = 5\n");

    // Index 3 is in range, so the refusal that follows comes from the scan mode alone. The mode is
    // set back to 2 at the end, before the framework is stopped.
    afe_double::SetParam(SCAN_MODE, 16);
    Reply noise = Send("setAfeOpPt", {3}, kLevelAll);
    EXPECT_EQ(noise.result, -1);
    EXPECT_EQ(noise.text,
              "AFE is currently in a scan mode (16) that doesn't allow changing operating points, "
              "please try again later");
    afe_double::SetParam(SCAN_MODE, 2);
}

// The recorded calls at the end tell which commands got through. The early noiseScan and the two
// commands without arguments are refused before the hardware layer, which leaves five calls. The
// refused productionTest is among them, because its refusal came from the AFE.
TEST_F(ShellTest, InspectionsHoldTheSubStateAndHandTheirArguments) {
    Init();
    Reply early = Send("noiseScan", {250, 4000, 10, 4}, kLevelAll);
    EXPECT_EQ(early.result, -1);
    EXPECT_EQ(early.text,
              "Framework state 2 currently doesn't allow AFE test, please try again "
              "later. \"vrex_tool lcd on\" might help");
    EXPECT_TRUE(afe_double::Tests().empty());
    ASSERT_EQ(client_->Start(h_), 0);
    started_ = true;

    EXPECT_EQ(Send("noiseScan", {250, 4000, 10, 4}, kLevelAll).rc, 0);
    Reply bare = Send("runAFETest");
    EXPECT_EQ(bare.result, -1);
    EXPECT_EQ(bare.text, std::string("\n") + kRunAfeTestUsage + "\n");
    // The first argument picks the test and is not passed on: {2, 7} arrives as test 2 with the
    // single argument 7.
    EXPECT_EQ(Send("runAFETest", {2, 7}).rc, 0);
    // Here the hardware layer rejects the arguments, so the reply is the usage with result -1. The
    // I/O errors in the other tests fail the call instead.
    afe_double::Fail("afe_hal_test", AFE_HAL_EINVAL);
    Reply refused = Send("productionTest", {255}, kLevelAll);
    EXPECT_EQ(refused.result, -1);
    EXPECT_EQ(refused.text.rfind("\nproductionTest mask [time]\n", 0), 0u);
    // Each inspection put the sub-state back: the next one passes its check.
    EXPECT_EQ(Send("sensorTuning", {3000, 1}, kLevelAll).rc, 0);

    EXPECT_EQ(Send("setChipName", {'Z', 'R'}, kLevelRoot).rc, 0);
    EXPECT_EQ(Send("setChipSerialNumber", {}, kLevelRoot).text,
              "\nsetChipSerialNumber serial\n\tAPI to set chip serial number\n\n");

    std::vector<afe_double::TestCall> t = afe_double::Tests();
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[0].testId, 1);
    EXPECT_EQ(t[0].args, (std::vector<int32_t>{250, 4000, 10, 4}));
    EXPECT_EQ(t[1].testId, 2);
    EXPECT_EQ(t[1].args, (std::vector<int32_t>{7}));
    EXPECT_EQ(t[2].testId, 3);
    EXPECT_EQ(t[3].testId, 2);
    EXPECT_EQ(t[4].testId, 4);
    EXPECT_EQ(t[4].args, (std::vector<int32_t>{'Z', 'R'}));
}

TEST_F(ShellTest, RegisterDumpAndInterruptLine) {
    Init();
    // The dump refuses 36864 bytes, the same size that afeRead refuses.
    EXPECT_EQ(Send("afeRegdump", {}, kLevelDebug, 36864).rc, 1);
    Reply dump = Send("afeRegdump", {}, kLevelDebug, 40000);
    EXPECT_EQ(dump.rc, 0);
    // An argument is refused here, while getAfeIrqState below ignores the one it is given.
    EXPECT_EQ(Send("afeRegdump", {1}, kLevelDebug, 40000).result, -1);
    afe_double::Fail("afe_hal_reg_dump", AFE_HAL_EIO);
    EXPECT_EQ(Send("afeRegdump", {}, kLevelDebug, 40000).rc, 1);

    EXPECT_EQ(Send("getAfeIrqState", {5}).text, "IRQ pin state: HIGH\n");
    afe_double::Fail("afe_hal_get_irq_state", AFE_HAL_EIO);
    EXPECT_EQ(Send("getAfeIrqState").rc, 1);
    // A timeout has to be above zero: 0 and -5 are both refused, 100 is taken.
    EXPECT_EQ(Send("setAfeIrqTimeout", {0}).result, -1);
    EXPECT_EQ(Send("setAfeIrqTimeout", {-5}).result, -1);
    Reply t = Send("setAfeIrqTimeout", {100});
    EXPECT_EQ(t.rc, 0);
    EXPECT_EQ(t.used, 0u);
}

// --- diagnostics ----------------------------------------------------------------

TEST_F(ShellTest, DebugTraceDumpSizesAndText) {
    // Each entry should turn up in the dump as one hexadecimal word, with the second argument in
    // its second byte and the code in its low half: 3 and 0x1234 appear in 01031234. The data
    // entry carries its extra word beside it, and the _uImg entry belongs to the second section.
    KytDebugTrace(KYT_AREA_FWK, 3, 0x1234);
    KytDebugData(KYT_AREA_FWK, 3, 0x55, 0xCAFEF00Du);
    KytDebugTrace_uImg(KYT_AREA_AFE, 1, 0x42);

    std::string name = "dumpDebugTrace";
    {
        // One byte below the smallest size that the loop shows to be accepted.
        std::unique_ptr<char[]> out(new char[93527]);
        EXPECT_EQ(
            Raw(name.data(), static_cast<uint32_t>(name.size()), {}, out.get(), 93527, kLevelDebug)
                .rc,
            1);
    }
    // Every length from the minimum up, with every alignment of the buffer's
    // start and end: the copy areas stay inside (AddressSanitizer watches the
    // block's end).
    for (uint32_t len = 93528; len < 93532; len++) {
        // Four lengths and four offsets give 16 combinations. The buffer starts off bytes into the
        // block and ends with it, so a write one byte too far leaves the allocation.
        for (uint32_t off = 0; off < 4; off++) {
            std::unique_ptr<char[]> block(new char[len + off]);
            Reply r = Raw(name.data(), static_cast<uint32_t>(name.size()), {}, block.get() + off,
                          len, kLevelDebug);
            ASSERT_EQ(r.rc, 0) << len << "/" << off;
            EXPECT_LT(r.text.size(), 64784u);
            // The contents are checked once, for the first combination. The others check the
            // return code and the text size.
            if (len != 93528 || off != 0) continue;

            std::vector<std::string> lines = Lines(r.text);
            ASSERT_GT(lines.size(), 4u);
            EXPECT_EQ(lines[0], "**bImage Dump**");
            EXPECT_EQ(lines[1], "Error Log------");
            EXPECT_EQ(lines[2].substr(0, 7), "Head = ");
            // Seven characters for "Head = " and eight hexadecimal digits.
            EXPECT_EQ(lines[2].size(), 15u);
            EXPECT_EQ(Count(r.text, "**uImage Dump**\n"), 1u);
            EXPECT_NE(r.text.find("\n01031234\n"), std::string::npos);
            EXPECT_NE(r.text.find("\n01030055 CAFEF00D\n"), std::string::npos);
            EXPECT_NE(r.text.find("\n11010042\n"), std::string::npos);
            // Rings are printed whole: 2048 + 1024 words and 1024 pairs for
            // the big image, 512 + 512 words and 512 pairs for the island.
            size_t big = r.text.find("**uImage Dump**");
            std::string b = r.text.substr(0, big), u = r.text.substr(big);
            size_t words = 0, pairs = 0;
            for (const std::string& l : Lines(b)) {
                // Entries are told apart by length: 8 characters are one word, 17 are two words
                // with a space between them. The headings checked above have 15 characters and are
                // not counted.
                if (l.size() == 8) words++;
                if (l.size() == 17 && l[8] == ' ') pairs++;
            }
            EXPECT_EQ(words, 2048u + 1024u);
            EXPECT_EQ(pairs, 1024u);
            words = pairs = 0;
            for (const std::string& l : Lines(u)) {
                if (l.size() == 8) words++;
                if (l.size() == 17 && l[8] == ' ') pairs++;
            }
            EXPECT_EQ(words, 512u + 512u);
            EXPECT_EQ(pairs, 512u);
        }
    }
}

// Keeps the test threads alive until go is set, so that they are still in the thread list while
// their stacks are checked.
struct Parked {
    std::mutex mu;
    std::condition_variable cv;
    bool go = false;
};

int ParkedThread(void* arg) {
    Parked* p = static_cast<Parked*>(arg);
    std::unique_lock<std::mutex> l(p->mu);
    // The condition is tested under the lock before and after each wait, so a thread that gets
    // here after go was set does not sleep, and a spurious wake-up does not end it.
    p->cv.wait(l, [p] { return p->go; });
    return 0;
}

TEST_F(ShellTest, StackCheckListsDamagedThreads) {
    // The buffer needs 3072 bytes even when nothing is damaged and the answer is one short line.
    EXPECT_EQ(Send("checkStackCorruption", {}, kLevelDebug, 3071).rc, 1);
    EXPECT_EQ(Send("checkStackCorruption", {}, kLevelDebug, 3072).text,
              "No thread stacks were corrupted.\n");

    Parked parked;
    const char* names[] = {"shell_a", "shell_b", "shell_c"};
    MM_HANDLE threads[3] = {};
    // The stacks get 1024, 2048 and 3072 bytes. The reply prints name and size, so the different
    // sizes show that each name is paired with its own stack.
    for (unsigned i = 0; i < 3; i++)
        ASSERT_EQ(MM_Thread_CreateEx(100, 0, ParkedThread, &parked, 1024u * (i + 1), names[i],
                                     &threads[i]),
                  0);
    // Damage the leading guard of the first and the third.
    const MM_Thread_List* list = MM_Thread_GetList();
    std::vector<unsigned char*> damaged;
    for (uint32_t i = 0; i < list->nNumThreads; i++) {
        const MM_Thread* t = list->aThreadHandle[i];
        if (t == nullptr) continue;
        if (strcmp(t->sName, "shell_a") == 0 || strcmp(t->sName, "shell_c") == 0)
            damaged.push_back(static_cast<unsigned char*>(t->pStackStart));
    }
    ASSERT_EQ(damaged.size(), 2u);
    for (unsigned char* g : damaged) g[0] ^= 0xFF;
    Reply r = Send("checkStackCorruption", {}, kLevelDebug, 3072);
    // The same XOR a second time restores the byte. It is done before the result is checked, so
    // the guards are whole again by the time the threads are released.
    for (unsigned char* g : damaged) g[0] ^= 0xFF;
    // The number in brackets counts the damaged stacks and is not the place in the thread list.
    // The intact shell_b is left out.
    EXPECT_EQ(r.text,
              "Total 2 stack corruptions detected!\n[0] - shell_a:1024\n[1] - shell_c:3072\n");

    {
        std::lock_guard<std::mutex> l(parked.mu);
        parked.go = true;
    }
    parked.cv.notify_all();
    // All threads are joined before the function returns, because each still uses parked, which
    // lives on this stack frame.
    for (MM_HANDLE t : threads) {
        int code = -1;
        EXPECT_EQ(MM_Thread_Join(t, &code), 0);
        EXPECT_EQ(MM_Thread_Release(t), 0);
    }
}

TEST_F(ShellTest, HeapCheckListsDamagedBlocksByFileName) {
    // One byte less than the accepted size fails the call, even with an intact heap.
    EXPECT_EQ(Send("checkHeapCorruption", {}, kLevelDebug, 63999).rc, 1);
    EXPECT_EQ(Send("checkHeapCorruption", {}, kLevelDebug, 64000).text,
              "No heap were corrupted.\n");

    // The file names cover a path with slashes, one with backslashes and a bare name. The reply is
    // to show just the last part with the line number. The block in the middle is freed, so the
    // check has to cope with a block that was released between live ones.
    void* keep = MM_malloc(16, "/a/b/first.cpp", 10);
    void* gap = MM_malloc(16, "gap.cpp", 11);
    void* bad = MM_malloc(16, "dir\\sub\\win.cpp", 12);
    void* one = MM_malloc(16, "x", 13);
    MM_free(gap, __FILE__, __LINE__);
    static_cast<char*>(bad)[16] ^= 0x5A;  // first byte of the trailing guard
    static_cast<char*>(one)[-1] ^= 0x5A;  // last byte of the leading guard
    Reply r = Send("checkHeapCorruption", {}, kLevelDebug, 64000);
    // Both guards are repaired before the blocks are freed, so MM_free finds them as they were
    // allocated.
    static_cast<char*>(bad)[16] ^= 0x5A;
    static_cast<char*>(one)[-1] ^= 0x5A;
    // The intact first block is not listed, and the two damaged ones appear in the order they were
    // allocated.
    EXPECT_EQ(r.text, "Total 2 heap corruptions detected!\n[0] - win.cpp:12\n[1] - x:13\n");
    MM_free(keep, __FILE__, __LINE__);
    MM_free(bad, __FILE__, __LINE__);
    MM_free(one, __FILE__, __LINE__);
}

}  // namespace
