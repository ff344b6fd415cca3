/*
 * Publishes the stream's state for reading without a lock, and creates the metronome through its
 * module's factory. Ecrire() makes a counter odd, stores the state as words, then makes the
 * counter even again; Lire() copies the words and keeps them only if the counter was even and has
 * not moved. Nothing here keeps two writers apart, so callers must never let their writes overlap.
 */
#include "sound/metronomeintegre.h"

#include "commun/modules.h"

#include <cstring>
#include <type_traits>

void EcouteAtomique::Ecrire(const Etat &etat)
{
    static_assert(std::is_trivially_copyable_v<Etat> && sizeof(Etat) <= NbMots * sizeof(qint64));
    std::array<qint64, NbMots> mots{};
    std::memcpy(mots.data(), &etat, sizeof(Etat));
    const quint32 version = m_version.load(std::memory_order_relaxed);
    // Odd from here on. The release fence below orders this store before the words: a reader that
    // picks up a new word also finds the counter changed.
    m_version.store(version + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (int i = 0; i < NbMots; ++i)
        m_mots[i].store(mots[i], std::memory_order_relaxed);
    m_version.store(version + 2, std::memory_order_release);
}

EcouteAtomique::Etat EcouteAtomique::Lire() const
{
    std::array<qint64, NbMots> mots{};
    for (;;) {
        const quint32 avant = m_version.load(std::memory_order_acquire);
        if (avant % 2 != 0)
            continue;
        for (int i = 0; i < NbMots; ++i)
            mots[i] = m_mots[i].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        // With 4 read before the copy, finding 5 or 6 here means the words may mix two states, so
        // the copy is done again.
        if (m_version.load(std::memory_order_relaxed) == avant)
            break;
    }
    Etat etat;
    std::memcpy(static_cast<void *>(&etat), mots.data(), sizeof(Etat));
    return etat;
}

QString MetronomeIntegre::MessageSansSortie()
{
    return QStringLiteral("Aucune sortie audio n'a pu être ouverte : le métronome passe par le "
                          "programme externe.");
}

QString MetronomeIntegre::MessagePanne()
{
    return QStringLiteral("La sortie audio du métronome s'est interrompue. L'exercice continue "
                          "sans métronome jusqu'à son retour.");
}

QString MetronomeIntegre::MessageRetablie()
{
    return QStringLiteral("La sortie audio du métronome est rétablie.");
}

std::unique_ptr<MetronomeIntegre> CreerMetronomeIntegre(QString *erreur)
{
    auto *fabrique
            = PointDEntree<FabriqueMetronome>("son", "portelecteur_metronome_integre", erreur);
    return std::unique_ptr<MetronomeIntegre>(fabrique ? fabrique() : nullptr);
}
