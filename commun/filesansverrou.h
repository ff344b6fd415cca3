#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>
#include <type_traits>

// A queue from one producing thread to one consuming thread, with neither lock nor allocation
// once built: what a MIDI or audio callback uses to hand values to another thread. Each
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
        T *place = AEcrire();
        if (!place)
            return false;
        *place = valeur;
        Publier();
        return true;
    }

    // Consumer only. The oldest value, or nothing when the queue is empty.
    std::optional<T> Retirer()
    {
        const T *valeur = ALire();
        if (!valeur)
            return std::nullopt;
        const T copie = *valeur;
        Liberer();
        return copie;
    }

    // Large values are better filled and read in place. Producer only: the free slot, or null
    // when the queue is full; Publier() hands it to the consumer.
    T *AEcrire()
    {
        const std::size_t ecriture = m_ecriture.load(std::memory_order_relaxed);
        if (ecriture - m_lecture.load(std::memory_order_acquire) == Capacite)
            return nullptr;
        return &m_cases[ecriture % Capacite];
    }
    void Publier() { m_ecriture.fetch_add(1, std::memory_order_release); }

    // Consumer only: the oldest value, or null when the queue is empty; Liberer() gives its
    // slot back to the producer.
    const T *ALire() const
    {
        const std::size_t lecture = m_lecture.load(std::memory_order_relaxed);
        if (lecture == m_ecriture.load(std::memory_order_acquire))
            return nullptr;
        return &m_cases[lecture % Capacite];
    }
    void Liberer() { m_lecture.fetch_add(1, std::memory_order_release); }

    // Consumer only: drops whatever waits.
    void Vider()
    {
        m_lecture.store(m_ecriture.load(std::memory_order_acquire), std::memory_order_release);
    }

private:
    std::array<T, Capacite> m_cases{};
    // Apart, so that the two threads do not share a cache line.
    alignas(64) std::atomic<std::size_t> m_ecriture = 0;
    alignas(64) std::atomic<std::size_t> m_lecture = 0;
};
