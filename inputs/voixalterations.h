#pragma once

#include "inputs/voixreconnaisseur.h"

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

// Names said with their accidental: "fa dièse" is one answer, Fa♯. While the display shows
// altered notes, a name heard surely waits for "dièse" or "bémol" to begin within `Ecart` of its
// end, or for the word begun by then to be settled; a name alone is a natural, and "dièse" or
// "bémol" alone answers nothing. A word heard unsurely within that gap may have been the
// accidental: the name is then unsure too; and an accidental heard without its name, though
// something was said just before it, asks for the whole again. Otherwise a name answers at once.
// Driven by the stream's own instants, not by a clock, so that it decides alike live and in tests.
class AlterationsVoix
{
public:
    using Sortie = std::function<void(const DecisionVoix &)>;

    // From a name's end to the start of the word that alters it, at most. Said in one breath,
    // "fa dièse" leaves at most about 100 ms between the two words as the recogniser cuts them,
    // in a room of a second; a learner who stops to read the accidental takes longer.
    static constexpr std::chrono::milliseconds Ecart{250};
    // However long the word begun within `Ecart` lasts, the name waits no longer than this.
    static constexpr std::chrono::milliseconds AttenteMax{1500};
    // A name heard within `Ecart` after the one waiting, with "dièse" or "bémol" next nearest,
    // must stand out this many times more than a name has to: said fast, "fa bémol" is
    // heard as "fa" and a "sol" made of "-mol".
    static constexpr float ExigenceApresUnNom = 3;

    // "dièse" or "bémol" heard this long after the sound it is part of began, with no word
    // settled in between: a short name said before it was swallowed, and it is asked again.
    static constexpr std::chrono::milliseconds SonAvant{80};

    // `ecartMin`: the share by which a name must beat the next one, as the recogniser asks.
    explicit AlterationsVoix(float ecartMin = ReglagesVoix{}.ecartMin)
        : m_ecartMin(ecartMin)
    {}

    void setSortie(Sortie sortie) { m_sortie = std::move(sortie); }
    // Whether names wait for an accidental; a name waiting goes out first.
    void setAttendre(bool attendre);
    bool Attendre() const { return m_attendre; }

    // A word that the recogniser settled.
    void Entendre(const DecisionVoix &decision);
    // The stream was heard up to `maintenant`; `motCommence`: when the word being heard began,
    // none between words.
    void Avancer(Instant maintenant, std::optional<Instant> motCommence);
    // The name waiting goes out as a natural.
    void Liberer();
    // The name waiting, taken away without going out: its owner gives it.
    std::optional<DecisionVoix> Retirer() { return std::exchange(m_tenu, std::nullopt); }
    bool EnAttente() const { return m_tenu.has_value(); }

private:
    void Emettre(const DecisionVoix &decision);

    Sortie m_sortie;
    float m_ecartMin = 0;
    bool m_attendre = false;
    std::optional<DecisionVoix> m_tenu;
    Instant m_finDuDernier{}; // of the last word settled
};
