// The runtime stand-in against the shared library as a process loads it:
// the skeleton entry and the interface record are exported, the library's
// internals are not, and calls run from several host threads at once.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "touch_client.h"
#include "zipcall/zipcall_runtime.h"
#include "transport/zipcall_touch_slim.h"

namespace {

constexpr char kEntry[] = "Zipcall_Touch_skel_handle_invoke";

TEST(RuntimeTest, LoadFailuresAreReported) {
    zipcall::Runtime rt;
    std::string err;
    EXPECT_FALSE(rt.Load("/nonexistent/libtouch.so", kEntry, &err));
    EXPECT_FALSE(err.empty());
    err.clear();
    EXPECT_FALSE(rt.Load(TOUCH_SIM_LIB, "no_such_entry", &err));
    EXPECT_NE(err.find("no_such_entry"), std::string::npos);
    EXPECT_FALSE(rt.loaded());
}

TEST(RuntimeTest, LibraryExportsOnlyTheInterface) {
    void* lib = dlopen(TOUCH_SIM_LIB, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(lib, nullptr) << dlerror();
    EXPECT_NE(dlsym(lib, kEntry), nullptr);
    auto* slim = static_cast<const Zipcall_Touch_Interface*>(dlsym(lib, "Zipcall_Touch_slim"));
    ASSERT_NE(slim, nullptr);
    EXPECT_EQ(slim->nMethods, 43);
    ASSERT_NE(slim->methodArray, nullptr);
    // Method 12 (the touch event): one input, one 2,440-byte output.
    const Zipcall_Touch_Method* ev = slim->methodArray[12];
    EXPECT_EQ(ev->primInSize, 4);
    EXPECT_EQ(ev->primROutSize, 2440);
    EXPECT_EQ(ev->uScalars, ZIPCALL_SCALARS_MAKEX(0, 0, 1, 1, 0, 0));
    EXPECT_STREQ(slim->strings + slim->methodStrings[slim->methodStringArray[12]],
                 "KYT_GetTouchEvent");
    // Implementations and framework functions stay inside.
    EXPECT_EQ(dlsym(lib, "Zipcall_Touch_KYT_Init"), nullptr);
    EXPECT_EQ(dlsym(lib, "Kyt_Open"), nullptr);
    dlclose(lib);
}

TEST(RuntimeTest, CallsRunFromSeveralHostThreadsAtOnce) {
    zipcall::Runtime rt;
    std::string err;
    ASSERT_TRUE(rt.Load(TOUCH_SIM_LIB, kEntry, &err)) << err;
    zipcall::RemoteHandle remote = 0;
    ASSERT_EQ(rt.Open("touch", &remote), 0);
    touchd::Client client(rt, remote);

    std::atomic<int> good{0};
    std::atomic<int> cycles{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                // Calls on a handle nobody holds: refused, whatever else runs.
                touchd::Event ev;
                if (client.GetTouchEvent(0x7777u, &ev) == 1 && client.SetTTW(0x7777u, 0x20) == 1)
                    ++good;
            }
        });
    }
    // Instances open and close meanwhile on another thread.
    threads.emplace_back([&] {
        for (int i = 0; i < 20; ++i) {
            uint32_t h = 0;
            if (client.OpenSys(&h) == 0 && client.CloseSys(h) == 0) ++cycles;
        }
    });
    for (auto& th : threads) th.join();
    EXPECT_EQ(good.load(), 150);
    EXPECT_EQ(cycles.load(), 20);
    EXPECT_EQ(rt.Close(remote), 0);
    rt.Unload();
}

// The framework's version query publishes a process global; several host
// threads asking at once must not race on it.
TEST(RuntimeTest, VersionQueriesFromSeveralThreads) {
    zipcall::Runtime rt;
    std::string err;
    ASSERT_TRUE(rt.Load(TOUCH_SIM_LIB, kEntry, &err)) << err;
    zipcall::RemoteHandle remote = 0;
    ASSERT_EQ(rt.Open("touch", &remote), 0);
    touchd::Client client(rt, remote);
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                uint16_t magic = 0, items = 0;
                std::vector<uint32_t> words;
                if (client.GetIntfVersions(&magic, &items, &words) == 0 && magic == 0xBEAD) ++good;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(good.load(), 150);
    EXPECT_EQ(rt.Close(remote), 0);
}

}  // namespace
