#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace tarvik {

// A vector with value semantics whose copies share their elements until one of them changes:
// copying or comparing a document that holds many of them costs a pointer each, not their
// elements. Reads go through the const interface of std::vector; a change copies the elements
// first when another copy still shares them.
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

    const std::vector<T>& elements() const { return m_elements ? *m_elements : none(); }
    operator const std::vector<T>&() const { return elements(); }

    const_iterator begin() const { return elements().begin(); }
    const_iterator end() const { return elements().end(); }
    std::size_t size() const { return elements().size(); }
    bool empty() const { return elements().empty(); }
    const T& front() const { return elements().front(); }
    const T& back() const { return elements().back(); }
    const T& operator[](std::size_t index) const { return elements()[index]; }

    void push_back(T element) { edit().push_back(std::move(element)); }
    void clear() { m_elements.reset(); }
    // The elements to change in place, copied first when another copy shares them.
    std::vector<T>& edit()
    {
        if (!m_elements || m_elements.use_count() > 1)
            m_elements = std::make_shared<std::vector<T>>(elements());
        // Owned by this copy alone from here on.
        return const_cast<std::vector<T>&>(*m_elements);
    }

    friend bool operator==(const SharedVector& one, const SharedVector& other)
    {
        return one.m_elements == other.m_elements || one.elements() == other.elements();
    }
    friend bool operator==(const SharedVector& one, const std::vector<T>& other) { return one.elements() == other; }

private:
    static const std::vector<T>& none()
    {
        static const std::vector<T> none;
        return none;
    }

    std::shared_ptr<const std::vector<T>> m_elements;
};

} // namespace tarvik
