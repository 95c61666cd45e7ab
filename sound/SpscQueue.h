#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>
#include <type_traits>

// A fixed-size queue from one producer thread to one consumer thread that never
// blocks, allocates or locks: the window thread sends sound requests through it to
// the audio thread.
//
// The contract:
// - It holds at most `Capacity` items; Push on a full queue fails and changes nothing.
// - Exactly one thread pushes and exactly one thread pops (they may differ); a second
//   producer or consumer is a data race.
// - An item is copied into its slot before the release store of the tail publishes it,
//   and copied out before the release store of the head hands the slot back; the
//   consumer therefore never sees a half-written item.
// - Items are trivially copyable: a copy is a plain memory copy that cannot throw,
//   allocate or lock on the audio thread.
template <typename T, std::size_t Capacity> class SpscQueue {
    static_assert(Capacity > 0 && (Capacity & (Capacity - 1)) == 0,
                  "Capacity must be a power of two");
    static_assert(std::is_trivially_copyable_v<T>,
                  "items cross to the audio thread as plain copies");
    static_assert(std::atomic<std::size_t>::is_always_lock_free,
                  "the audio thread must never wait on a lock");

  public:
    // Producer: false when the queue is full.
    bool Push(const T& item) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail - head_.load(std::memory_order_acquire) == Capacity)
            return false;
        items_[tail & (Capacity - 1)] = item;
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

    // Consumer: the oldest item, if any.
    std::optional<T> Pop() {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire))
            return std::nullopt;
        T item = items_[head & (Capacity - 1)];
        head_.store(head + 1, std::memory_order_release);
        return item;
    }

  private:
    std::array<T, Capacity> items_{};
    alignas(64) std::atomic<std::size_t> head_{0};
    alignas(64) std::atomic<std::size_t> tail_{0};
};
