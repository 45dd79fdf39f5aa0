// The cases of a parameterised test's table are named by their `name` member: in the test's
// name, with case_name as the INSTANTIATE_TEST_SUITE_P's name generator, and in GoogleTest's
// messages ("where GetParam() = ..."), which print a case by PrintTo. A test file makes this
// PrintTo its cases' with `using test_support::PrintTo;` in the namespace that holds them.
#pragma once

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace test_support {

template <typename Case>
concept NamedCase = requires(const Case& c) {
    std::string(c.name);
};

inline constexpr struct {
    template <NamedCase Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return std::string(info.param.name);
    }
} case_name;

template <NamedCase Case> void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

} // namespace test_support
