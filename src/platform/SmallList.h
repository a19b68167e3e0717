#pragma once
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <new>
#include <utility>

// A vector for the many short lists of the scene tree (an object's children and components):
// 16 bytes instead of 24 with no inline slots, and the first `Inline` elements kept inside the
// list itself, so the common object with one or two components makes no allocation for them.
// Grows by doubling like std::vector, and keeps the same order of moves and destruction on
// erase and clear. Not copyable: it belongs to one object.
template <class T, uint32_t Inline = 0>
class SmallList {
public:
    SmallList() = default;
    SmallList(const SmallList&) = delete;
    SmallList& operator=(const SmallList&) = delete;
    ~SmallList() {
        clear();
        if (onHeap()) ::operator delete(store_.heap);
    }

    // Without inline slots the heap pointer is the data (null while empty): no test on each walk.
    T* data() {
        if constexpr (Inline == 0) return store_.heap;
        else return onHeap() ? store_.heap : inlineSlots();
    }
    const T* data() const {
        if constexpr (Inline == 0) return store_.heap;
        else return onHeap() ? store_.heap : inlineSlots();
    }
    T* begin() { return data(); }
    T* end() { return data() + size_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }
    std::reverse_iterator<T*> rbegin() { return std::reverse_iterator<T*>(end()); }
    std::reverse_iterator<T*> rend() { return std::reverse_iterator<T*>(begin()); }
    std::reverse_iterator<const T*> rbegin() const { return std::reverse_iterator<const T*>(end()); }
    std::reverse_iterator<const T*> rend() const { return std::reverse_iterator<const T*>(begin()); }
    size_t size() const { return size_; }
    size_t capacity() const { return cap_; }
    bool empty() const { return size_ == 0; }
    T& operator[](size_t i) { return data()[i]; }
    const T& operator[](size_t i) const { return data()[i]; }
    T& front() { return data()[0]; }
    const T& front() const { return data()[0]; }
    T& back() { return data()[size_ - 1]; }
    const T& back() const { return data()[size_ - 1]; }

    void push_back(T&& v) {
        if (size_ == cap_) Grow();
        ::new (static_cast<void*>(data() + size_)) T(std::move(v));
        ++size_;
    }
    T* insert(T* pos, T&& v) {
        size_t at = static_cast<size_t>(pos - begin());
        push_back(std::move(v));
        std::rotate(begin() + at, end() - 1, end());
        return begin() + at;
    }
    T* erase(T* pos) { return erase(pos, pos + 1); }
    T* erase(T* first, T* last) {
        if (first == last) return first;
        T* e = end();
        T* to = std::move(last, e, first);
        for (T* p = to; p != e; ++p) p->~T();
        size_ -= static_cast<uint32_t>(e - to);
        return first;
    }
    void clear() {
        T* p = data();
        for (uint32_t i = 0; i < size_; ++i) p[i].~T();
        size_ = 0;
    }

private:
    bool onHeap() const { return cap_ > Inline; }
    T* inlineSlots() { return std::launder(reinterpret_cast<T*>(store_.slots)); }
    const T* inlineSlots() const { return std::launder(reinterpret_cast<const T*>(store_.slots)); }
    void Grow() {
        uint32_t cap = cap_ ? cap_ * 2 : 1;
        T* fresh = static_cast<T*>(::operator new(sizeof(T) * cap));
        T* old = data();
        for (uint32_t i = 0; i < size_; ++i) {
            ::new (static_cast<void*>(fresh + i)) T(std::move(old[i]));
            old[i].~T();
        }
        if (onHeap()) ::operator delete(store_.heap);
        store_.heap = fresh;
        cap_ = cap;
    }

    union Store {
        T* heap;
        alignas(T) unsigned char slots[Inline ? Inline * sizeof(T) : 1];
    } store_{nullptr};
    uint32_t size_ = 0;
    uint32_t cap_ = Inline;
};
