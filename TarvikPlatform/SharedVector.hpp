#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace tarvik {

// A vector with value semantics whose copies share their elements until one of them changes:
// copying or comparing a document that holds many of them costs a pointer each, not their
// elements. Reads go through the const interface of std::vector; a change copies the elements
// first when another copy still shares them.
//
// Its elements may also be made only when first read (see `deferred`): a document read from a large
// file then leaves the parts nobody looks at undecoded.
template <class T>
class SharedVector {
public:
    using value_type = T;
    using const_iterator = typename std::vector<T>::const_iterator;
    using iterator = const_iterator;
    using size_type = std::size_t;

    SharedVector() = default;
    SharedVector(std::vector<T> elements) : m_elements(std::make_shared<std::vector<T>>(std::move(elements))) {}
    SharedVector(std::initializer_list<T> elements) : SharedVector(std::vector<T>(elements)) {}

    // `size` elements that `make` gives when they are first read, through this vector or any copy
    // of it, on whichever thread reads first; `make` runs once (again only when it threw). Their
    // number is known without making them.
    static SharedVector deferred(std::size_t size, std::function<std::vector<T>()> make)
    {
        SharedVector vector;
        vector.m_deferred = std::make_shared<Deferred>(size, std::move(make));
        return vector;
    }

    const std::vector<T>& elements() const
    {
        if (m_deferred)
            return m_deferred->elements();
        return m_elements ? *m_elements : none();
    }
    operator const std::vector<T>&() const { return elements(); }

    const_iterator begin() const { return elements().begin(); }
    const_iterator end() const { return elements().end(); }
    std::size_t size() const { return m_deferred ? m_deferred->size() : elements().size(); }
    bool empty() const { return size() == 0; }
    const T& front() const { return elements().front(); }
    const T& back() const { return elements().back(); }
    const T& operator[](std::size_t index) const { return elements()[index]; }

    void push_back(T element) { edit().push_back(std::move(element)); }
    void clear()
    {
        m_elements.reset();
        m_deferred.reset();
    }
    // The elements to change in place, copied first when another copy shares them.
    std::vector<T>& edit()
    {
        if (m_deferred) {
            m_elements = m_deferred->made();
            m_deferred.reset();
        }
        if (!m_elements || m_elements.use_count() > 1)
            m_elements = std::make_shared<std::vector<T>>(elements());
        // Owned by this copy alone from here on.
        return const_cast<std::vector<T>&>(*m_elements);
    }

    // Copies of one vector are equal without making their elements.
    friend bool operator==(const SharedVector& one, const SharedVector& other)
    {
        return one.identity() == other.identity() || one.elements() == other.elements();
    }
    friend bool operator==(const SharedVector& one, const std::vector<T>& other) { return one.elements() == other; }

private:
    class Deferred {
    public:
        Deferred(std::size_t size, std::function<std::vector<T>()> make) : m_size(size), m_make(std::move(make)) {}

        const std::vector<T>& elements() { return *made(); }
        const std::shared_ptr<const std::vector<T>>& made()
        {
            std::call_once(m_once, [this] {
                m_made = std::make_shared<const std::vector<T>>(m_make());
                // What it held (the text it decodes, say) is let go of once it has been made.
                m_make = nullptr;
            });
            return m_made;
        }
        std::size_t size() const { return m_size; }

    private:
        const std::size_t m_size;
        std::function<std::vector<T>()> m_make;
        std::once_flag m_once;
        std::shared_ptr<const std::vector<T>> m_made;
    };

    // What copies of one vector share; none for an empty vector that was never deferred.
    const void* identity() const
    {
        if (m_deferred)
            return m_deferred.get();
        return m_elements.get();
    }

    static const std::vector<T>& none()
    {
        static const std::vector<T> none;
        return none;
    }

    std::shared_ptr<const std::vector<T>> m_elements;
    // Set while the elements are deferred: made at the first read, shared with every copy.
    std::shared_ptr<Deferred> m_deferred;
};

} // namespace tarvik
