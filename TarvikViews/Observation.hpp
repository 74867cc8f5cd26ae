#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tarvik::views {

namespace detail {

// Kept out of line: inlined string comparisons in setters trip a false uninitialised-use warning.
template <class T>
[[gnu::noinline]] bool sameValue(const T& left, const T& right)
{
    return left == right;
}

// Something that depends on observed values: a view node whose body read them.
struct Observer {
    virtual ~Observer() = default;
    virtual void invalidate() = 0;
};

Observer* currentObserver();
std::shared_ptr<Observer> currentObserverHandle();

// Makes `observer` the one that reads are recorded for, until destroyed.
class ObserverScope {
public:
    explicit ObserverScope(std::shared_ptr<Observer> observer);
    ~ObserverScope();
    ObserverScope(const ObserverScope&) = delete;
    ObserverScope& operator=(const ObserverScope&) = delete;

private:
    std::shared_ptr<Observer> m_saved;
};

} // namespace detail

// Remembers which view nodes read a value and re-renders them when it changes.
class ObservationRegistrar {
public:
    ObservationRegistrar();
    void access() const;
    void notify() const;
    // Taken afresh at every notification from one count shared by all registrars, so no two
    // states of any observed values share it.
    std::uint64_t revision() const { return m_revision; }

private:
    mutable std::vector<std::weak_ptr<detail::Observer>> m_observers;
    mutable std::uint64_t m_revision;
};

// A field of an observable model. Reading it in a view body makes that view depend on it; a
// whole assignment of an equal value is silent, an in-place `mutate` always notifies, and the
// assignment action (`onAssign`) runs after every assignment, equal or not.
template <class T>
class Tracked {
public:
    Tracked() = default;
    Tracked(T initial) : m_value(std::move(initial)) {}
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;

    const T& get() const
    {
        m_registrar.access();
        return m_value;
    }
    const T& operator*() const { return get(); }
    const T* operator->() const { return &get(); }
    operator const T&() const { return get(); }
    // Reads without recording a dependency.
    const T& peek() const { return m_value; }
    // Changes whenever the value may have changed and is never the same for two tracked values:
    // what is worked out from the value stays good while this stays the same.
    std::uint64_t revision() const { return m_registrar.revision(); }

    void set(T value)
    {
        if constexpr (std::equality_comparable<T>) {
            if (detail::sameValue(value, m_value)) {
                if (m_onAssign)
                    m_onAssign();
                return;
            }
        }
        m_value = std::move(value);
        m_registrar.notify();
        if (m_onAssign)
            m_onAssign();
    }
    Tracked& operator=(T value)
    {
        set(std::move(value));
        return *this;
    }

    template <class F>
    void mutate(F&& change)
    {
        std::forward<F>(change)(m_value);
        m_registrar.notify();
        if (m_onAssign)
            m_onAssign();
    }

    void onAssign(std::function<void()> action) { m_onAssign = std::move(action); }

private:
    T m_value{};
    ObservationRegistrar m_registrar;
    std::function<void()> m_onAssign;
};

} // namespace tarvik::views
