#include "inputs/suivisalve.h"

#include <algorithm>

namespace {

// A burst: the level jumps this much above the two hops before…
constexpr float SautDeSalve = 9.f;
// …and falls this far below its peak…
constexpr float RetombeeDeSalve = 10.f;
// Over a note, a click is a bump: the level rises this much and comes back to within this
// much of where it was.
constexpr float SautDeBosse = 3.f;
constexpr float RetourDeBosse = 1.5f;
// …within this many seconds of the jump; its tail is followed for at most this long.
constexpr double DureeMaxSalve = 0.032;
constexpr double TraineMaxSalve = 0.1;

} // namespace

std::optional<qint64> SuiviSalve::Suivre(HistoriqueDesPas &historique, qint64 pas, qint64 utile)
{
    MesurePas &m = historique[pas];
    if (m_traine) {
        // Its tail, while it dies away above what was there before it.
        const bool meurt = m.niveau < historique[pas - 1].niveau - 0.5f && m.niveau > m_avant + 3.f
                           && double(m.fin - m_debut) / m_frequence < TraineMaxSalve;
        if (meurt) {
            m.masque = true;
            m_finMasque = m.fin + utile;
        } else {
            m_traine = false;
        }
    }
    if (m_salve) {
        m_crete = std::max(m_crete, m.niveau);
        // Over silence a click falls far below its peak; over a note, back to the note.
        const bool retombee
                = m.niveau <= m_crete - RetombeeDeSalve
                  || (m_crete >= m_avant + SautDeBosse && m.niveau <= m_avant + RetourDeBosse);
        if (retombee) {
            // A click: mask every hop whose pitch window it reached.
            m_finMasque = m_debut + utile;
            for (qint64 p = m_pasSalve; p <= pas; ++p)
                historique[p].masque = true;
            m_salve = false;
            m_traine = true;
            return m_debut;
        }
        if (double(m.fin - m_debut) / m_frequence > DureeMaxSalve)
            m_salve = false;
        return std::nullopt;
    }
    const float avant = std::max(historique[pas - 1].niveau, historique[pas - 2].niveau);
    if (m.niveau >= avant + std::min(SautDeSalve, SautDeBosse)) {
        m_salve = true;
        m_pasSalve = pas;
        m_debut = m.fin - m_pas;
        m_crete = m.niveau;
        m_avant = avant;
    }
    return std::nullopt;
}
