#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>
#include <type_traits>

// A queue from one producing thread to one consuming thread, with neither lock nor allocation
// once built: what a MIDI or audio callback may use to hand values to the main thread. Each
// index only grows; the producer alone writes `m_ecriture`, the consumer alone `m_lecture`.
template<typename T, std::size_t Capacite>
class FileSansVerrou
{
    static_assert(Capacite > 0 && (Capacite & (Capacite - 1)) == 0,
                  "a power of two, so that the indices may wrap around");
    static_assert(std::is_trivially_copyable_v<T>);
    static_assert(std::atomic<std::size_t>::is_always_lock_free);

public:
    // Producer only. False when the queue is full: the value is not queued.
    bool Pousser(const T &valeur)
    {
        const std::size_t ecriture = m_ecriture.load(std::memory_order_relaxed);
        if (ecriture - m_lecture.load(std::memory_order_acquire) == Capacite)
            return false;
        m_cases[ecriture % Capacite] = valeur;
        m_ecriture.store(ecriture + 1, std::memory_order_release);
        return true;
    }

    // Consumer only. The oldest value, or nothing when the queue is empty.
    std::optional<T> Retirer()
    {
        const std::size_t lecture = m_lecture.load(std::memory_order_relaxed);
        if (lecture == m_ecriture.load(std::memory_order_acquire))
            return std::nullopt;
        const T valeur = m_cases[lecture % Capacite];
        m_lecture.store(lecture + 1, std::memory_order_release);
        return valeur;
    }

private:
    std::array<T, Capacite> m_cases{};
    // Apart, so that the two threads do not share a cache line.
    alignas(64) std::atomic<std::size_t> m_ecriture = 0;
    alignas(64) std::atomic<std::size_t> m_lecture = 0;
};
