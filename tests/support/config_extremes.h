// Extreme values of algorithm configuration fields, for tables that set each
// stored field to the ends of its type and run the stages that read it.
#pragma once

#include <functional>
#include <limits>
#include <type_traits>

#include "algo/vrex_config.h"

namespace cfgx {

enum Extreme { kMin, kMinusOne, kZero, kMax, kNan };

// The extreme of the field's own type: INT_MIN/INT_MAX stand for the ends of
// its range, kNan for a not-a-number (floats only).
template <typename T>
T ExtremeOf(Extreme e) {
    using L = std::numeric_limits<T>;
    switch (e) {
        case kMin:
            return std::is_floating_point_v<T> ? -L::max() : L::min();
        case kMinusOne:
            return static_cast<T>(-1);
        case kZero:
            return T{};
        case kMax:
            return L::max();
        case kNan:
            return std::is_floating_point_v<T> ? L::quiet_NaN() : L::max();
    }
    return T{};
}

struct Field {
    const char* name;
    std::function<void(vrex_config_type&, Extreme)> set;
};

}  // namespace cfgx

#define CFG_FIELD(path)                                                                           \
    cfgx::Field {                                                                                 \
#path,                                                                                    \
            [](vrex_config_type & c,                                                              \
               cfgx::Extreme                                                                      \
                   e) { c.path = cfgx::ExtremeOf<std::remove_reference_t<decltype(c.path)>>(e); } \
    }
