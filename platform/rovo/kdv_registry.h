// Kdv driver invocation core of the Rovo stand-in: drivers register by name,
// rovo_kdv_qhiN dispatch by handle, every call is recorded, and tests can make
// any method (or the open of a driver by name) fail.
//
// Handles: method 2 (ROVO_KDV_METHOD_OPEN) on the generic handle 4 opens a
// driver by name and answers a new positive handle (never reused, never 4);
// rovo_kdv_close closes it and later calls on it answer KDV_ERR_BADHANDLE.
// Method 39 (ROVO_KDV_METHOD_RESTART) on handle 4 is recorded and answers 0.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "rovo.h"

// Answers of the invocation core itself (drivers answer what they like).
#define KDV_ERR_BADHANDLE (-1)  // unknown or closed handle, or unknown method on 4
#define KDV_ERR_BADWORD (-2)    // first word does not match the argument count
#define KDV_ERR_NODRIVER (-3)   // open of a name nobody registered

#define KDV_MAX_ARGS 7

// A driver: called without any registry lock held, so `invoke` may block.
struct KdvDriverOps {
    // `args` holds `nargs` method arguments (0..7).
    int32_t (*invoke)(void* self, int32_t handle, uint32_t method, const rovo_kdv_arg* args,
                      int nargs);
    // Called by rovo_kdv_close; the handle is dead afterwards whatever it answers.
    int32_t (*close)(void* self, int32_t handle);
    void* self;
    // Optional: called when a new handle is opened; non-zero refuses the open
    // and is returned to the caller.
    int32_t (*open)(void* self, int32_t handle);
};

// Registers (or replaces) the driver `name`; the ops are copied. 0 on success.
// Safe from static initialisers of the platform library.
int kdv_register_driver(const char* name, const KdvDriverOps* ops);
int kdv_unregister_driver(const char* name);

// The expected first word for a method with `nargs` arguments.
uint32_t kdv_expected_word(int nargs);

// ---- test hooks ----

struct KdvCall {
    uint64_t seq;  // increasing per call
    uint32_t word;
    int32_t handle;
    uint32_t method;
    int nargs;
    rovo_kdv_arg args[KDV_MAX_ARGS];
    std::string driver;  // driver the handle belonged to ("" for the generic handle)
    std::string name;    // for an open: the requested name
    int32_t result;
    bool done;  // false while the call is still running
};

std::vector<KdvCall> kdv_hook_calls();
void kdv_hook_clear_calls();
// Calls of `method` made to handles of driver `driver` ("" = generic handle 4).
size_t kdv_hook_count(const char* driver, uint32_t method);

// Makes the next `times` calls (-1: every call) of `method` on handles of
// `driver` answer `result` without reaching the driver. `driver` "" targets
// the generic handle (e.g. the restart method).
void kdv_hook_fail_method(const char* driver, uint32_t method, int32_t result, int times);
// Makes the next `times` opens of `name` answer `result` (should be negative).
void kdv_hook_fail_open(const char* name, int32_t result, int times);
// Drops every injected failure (recorded calls stay).
void kdv_hook_clear_failures();

// Name of the driver behind an open handle, "" when the handle is not open.
std::string kdv_hook_handle_driver(int32_t handle);
// Number of handles currently open on `driver`.
size_t kdv_hook_open_handles(const char* driver);
