#pragma once

namespace tarvik {

// One visitor made of several lambdas, one per alternative of a std::variant:
//
//     std::visit(tarvik::Overloaded{[](const A&) { … }, [](const B&) { … }}, value);
template <class... Functions>
struct Overloaded : Functions... {
    using Functions::operator()...;
};

// Spelled out so that every compiler deduces the lambdas' types, not only those that apply
// C++20's aggregate deduction to a struct with bases.
template <class... Functions>
Overloaded(Functions...) -> Overloaded<Functions...>;

} // namespace tarvik
