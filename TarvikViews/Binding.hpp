#pragma once

#include "TarvikViews/Observation.hpp"

#include <functional>
#include <memory>
#include <type_traits>

namespace tarvik::views {

// A two-way reference to a value owned elsewhere: view state, a model field, or a field of
// another binding's value.
template <class T>
class Binding {
public:
    Binding(std::function<T()> get, std::function<void(T)> set)
        : m_access(std::make_shared<Access>(Access{std::move(get), std::move(set)}))
    {}
    Binding(Tracked<T>& tracked)
        : Binding([&tracked] { return tracked.get(); }, [&tracked](T newValue) { tracked.set(std::move(newValue)); })
    {}

    static Binding constant(T value)
    {
        return Binding([value] { return value; }, [](T) {});
    }

    T get() const { return m_access->get(); }
    // Whether both are copies of one binding: reading and writing them reaches the same value.
    bool sameAs(const Binding& other) const { return m_access == other.m_access; }
    T operator*() const { return get(); }
    void set(T value) const { m_access->set(std::move(value)); }

    // A binding to one field of the bound value.
    template <class U, class C = T>
    requires std::is_class_v<C> Binding<U> field(U C::*member)
    const
    {
        auto self = *this;
        return Binding<U>([self, member] { return self.get().*member; },
                          [self, member](U newValue) {
                              T whole = self.get();
                              whole.*member = std::move(newValue);
                              self.set(std::move(whole));
                          });
    }

private:
    struct Access {
        std::function<T()> get;
        std::function<void(T)> set;
    };
    std::shared_ptr<const Access> m_access;
};

} // namespace tarvik::views
