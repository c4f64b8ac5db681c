// The library loads on its own, as the runtime loads it: every name it uses
// is resolved at load time, and the skeleton entry is there.
#include <dlfcn.h>
#include <gtest/gtest.h>

TEST(LibraryLoad, LoadsAloneWithEveryNameResolved) {
    void* lib = dlopen(TOUCH_LIB, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, lib) << dlerror();
    EXPECT_NE(nullptr, dlsym(lib, "Zipcall_Touch_skel_handle_invoke"));
    // Stays loaded: its static objects live as long as the process, as they
    // do under the runtime.
}
