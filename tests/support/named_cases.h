// Parameter tables whose cases carry a `name`: the cases print as that name
// and the generated tests are named after it. A test file brings both in
// with `using named_cases::PrintTo; using named_cases::CaseName;` in the
// namespace of its case types.
#pragma once

#include <gtest/gtest.h>

#include <concepts>
#include <ostream>
#include <string>

namespace named_cases {

template <typename C>
concept NamedCase = requires(const C& c) {
    { c.name } -> std::convertible_to<std::string>;
};

template <NamedCase C>
void PrintTo(const C& c, std::ostream* os) {
    *os << c.name;
}

template <NamedCase C>
std::string CaseName(const ::testing::TestParamInfo<C>& info) {
    return info.param.name;
}

}  // namespace named_cases
