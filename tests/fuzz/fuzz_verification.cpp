// The answer checker over any displays and any answers, in any order: new displays, answers of
// every kind stamped at any time (before their display, before the previous answer), "Stopper"
// and new runs. A simple model of the rules follows along; the checks below hold the checker to
// it: every answer gets exactly one verdict, every expected note exactly one row in its display's
// record, and right + wrong + missed + extra = answers + missed.

#include "invariants.h"

#include "practice/verificateur.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using Ms = std::chrono::milliseconds;

ContenuAffichage TirerAffichage(FuzzedDataProvider &fdp)
{
    ContenuAffichage c;
    const int nb = fdp.ConsumeIntegralInRange(0, ContenuAffichage::Capacite + 2);
    for (int i = 0; i < nb; ++i) {
        EntreeAffichee e;
        e.mesure = fdp.ConsumeBool() ? fdp.ConsumeIntegralInRange<qint16>(0, 5)
                                     : fdp.ConsumeIntegral<qint16>();
        e.note = fdp.ConsumeBool() ? fdp.ConsumeIntegralInRange<qint16>(0, 69)
                                   : fdp.ConsumeIntegral<qint16>();
        e.type = TypeDeNote(fdp.ConsumeIntegralInRange<quint8>(0, 12));
        e.alteration = fdp.ConsumeIntegralInRange<qint8>(-1, 1);
        c.Ajouter(e);
    }
    c.nbMesures = fdp.ConsumeIntegralInRange(0, 4);
    // A record filled in by hand may hold a count the arrays cannot.
    if (fdp.ConsumeIntegralInRange(0, 15) == 0)
        c.nb = fdp.ConsumeIntegral<int>();
    return c;
}

// The rules, written the plain way.
struct Modele
{
    bool enCours = false;
    bool ouvert = false;
    int affichage = 0;
    const ContenuAffichage *contenu = nullptr;
    std::vector<int> attendues; // entry indices
    int repondues = 0;          // answers given to the open display
    Instant depuis{};
    std::vector<Verdict> verdicts; // of the open display
    long reponses = 0;             // answers of the run
    long manquees = 0;             // missed rows in the run's records
};

bool EstNoteDessinee(TypeDeNote t)
{
    return t >= TypeDeNote::doublecroche && t <= TypeDeNote::ronde;
}

// The MIDI number that a written note sounds in `cle`, counted by octaves and white keys.
int Son(int note, int alteration, TypeDeCle cle)
{
    static constexpr int demiTons[7] = {0, 2, 4, 5, 7, 9, 11};
    return 12 + note / 7 * 12 + demiTons[note % 7] + alteration - (cle == TypeDeCle::fa ? 24 : 0);
}

// A pitch played, as `cle` writes it: the expected note itself, in the octave played, when it
// sounds as that note does; otherwise found by counting white keys: middle C (MIDI 60) is the
// treble clef's Do4 (28) and the bass clef's Do6 (42). None for a black key, below Do0 or
// above Si9.
Reponse Lue(Reponse r, TypeDeCle cle, const EntreeAffichee *attendue)
{
    if (r.genre != Reponse::Genre::sonnant)
        return r;
    if (attendue) {
        const int note = NumeroNote(attendue->note);
        const int ecart = r.valeur - Son(note, attendue->alteration, cle);
        if (ecart % 12 == 0 && note + ecart / 12 * 7 >= 0 && note + ecart / 12 * 7 <= 69) {
            r.genre = Reponse::Genre::hauteur;
            r.valeur = qint16(note + ecart / 12 * 7);
            r.alteration = attendue->alteration;
            return r;
        }
    }
    static constexpr int indices[12] = {0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6};
    const int midi = r.valeur;
    r.genre = Reponse::Genre::sansNom;
    if (midi < 12 || midi > 127 || indices[midi % 12] < 0)
        return r;
    const int note = (midi / 12 - 1) * 7 + indices[midi % 12] + (cle == TypeDeCle::fa ? 14 : 0);
    if (note <= 69) {
        r.genre = Reponse::Genre::hauteur;
        r.valeur = qint16(note);
    }
    return r;
}

// A name must be spelled as the note is written; a pitch must sound as it does.
bool Juste(const Reponse &r, const EntreeAffichee &attendue, TypeDeCle cle, bool octaveIgnoree)
{
    const int note = NumeroNote(attendue.note);
    switch (r.genre) {
    case Reponse::Genre::nom:
        return r.valeur >= 0 && r.valeur <= 6 && r.valeur == note % 7
               && r.alteration == attendue.alteration;
    case Reponse::Genre::hauteur: {
        const int ecart = Son(NumeroNote(r.valeur), r.alteration, cle)
                          - Son(note, attendue.alteration, cle);
        return octaveIgnoree ? ecart % 12 == 0 : ecart == 0;
    }
    default:
        return false;
    }
}

class Banc
{
public:
    explicit Banc(FuzzedDataProvider &fdp)
        : m_fdp(fdp)
    {}

    void Executer()
    {
        if (m_fdp.ConsumeBool())
            Commencer();
        for (int op = 0; op < 400 && m_fdp.remaining_bytes() > 0; ++op) {
            m_maintenant += Ms(m_fdp.ConsumeIntegralInRange(0, 3000));
            switch (m_fdp.ConsumeIntegralInRange(0, 9)) {
            case 0:
            case 1:
                Afficher();
                break;
            case 2:
                Fermer(v.Terminer(), true);
                break;
            case 3:
                Commencer();
                break;
            default:
                Repondre();
                break;
            }
            ExigerBilan();
        }
        Fermer(v.Terminer(), true);
        ExigerBilan();
        const Score s = v.Bilan();
        EXIGER(TexteDuScore(s, true).startsWith(QStringLiteral("Justes ")));
    }

private:
    Instant Estampille()
    {
        // Mostly now, now and then well before or after.
        return m_maintenant
               + Ms(m_fdp.ConsumeBool() ? 0 : m_fdp.ConsumeIntegralInRange(-5000, 90000));
    }

    void Commencer()
    {
        m_cle = m_fdp.ConsumeBool() ? TypeDeCle::fa : TypeDeCle::sol;
        v.Commencer(m_cle);
        m = {};
        m.enCours = true;
    }

    void Afficher()
    {
        m_contenus[m_suivant] = TirerAffichage(m_fdp);
        const ContenuAffichage &c = m_contenus[m_suivant];
        m_suivant = 1 - m_suivant;
        const bool decalee = m_fdp.ConsumeBool();
        const Instant apparition = Estampille();

        // The expected stream against a plain filter of the entries.
        const NotesAttendues na = NotesAttenduesDe(c, decalee);
        std::vector<int> attendues;
        const int nb = std::clamp(c.nb, 0, ContenuAffichage::Capacite);
        for (int i = 0; i < nb; ++i)
            if (EstNoteDessinee(c.entrees[i].type) && (!decalee || c.entrees[i].mesure == 1))
                attendues.push_back(i);
        EXIGER(na.nb == int(attendues.size()));
        for (int k = 0; k < na.nb; ++k) {
            EXIGER(na.notes[k].indice == attendues[k]);
            EXIGER(na.notes[k].note == NumeroNote(c.entrees[attendues[k]].note));
        }

        Fermer(v.NouvelAffichage(c, decalee, apparition), false);
        if (!m.enCours)
            return;
        m.ouvert = true;
        ++m.affichage;
        m.contenu = &c;
        m.attendues = attendues;
        m.repondues = 0;
        m.depuis = apparition;
    }

    void Repondre()
    {
        Reponse r;
        r.genre = Reponse::Genre(m_fdp.ConsumeIntegralInRange<quint8>(0, 3));
        r.valeur = m_fdp.ConsumeBool() ? m_fdp.ConsumeIntegralInRange<qint16>(-1, 70)
                                       : m_fdp.ConsumeIntegral<qint16>();
        r.alteration = m_fdp.ConsumeBool() ? m_fdp.ConsumeIntegralInRange<qint8>(-1, 1)
                                           : m_fdp.ConsumeIntegral<qint8>();
        r.entree = EntreeReponse(m_fdp.ConsumeIntegralInRange<quint8>(0, 4));
        r.instant = Estampille();
        const bool octaveIgnoree = m_fdp.ConsumeBool();

        const std::optional<Verdict> verdict = v.Repondre(r, octaveIgnoree);
        EXIGER(verdict.has_value() == m.enCours);
        if (!verdict)
            return;
        const Verdict &vd = *verdict;
        ++m.reponses;
        EXIGER(vd.affichage == m.affichage);
        // A pitch is read in the run's clef, as the note it answers when it sounds as that note.
        const bool aUneNote = m.ouvert && m.repondues < int(m.attendues.size());
        const EntreeAffichee *attendue
                = aUneNote ? &m.contenu->entrees[m.attendues[m.repondues]] : nullptr;
        const Reponse lue = Lue(r, m_cle, attendue);
        EXIGER(vd.reponse && vd.reponse->genre == lue.genre && vd.reponse->valeur == lue.valeur
               && vd.reponse->alteration == lue.alteration && vd.reponse->instant == r.instant);
        EXIGER(vd.tempsMs >= 0);
        if (m.ouvert) {
            const auto attendu = std::max<qint64>(
                    0, std::chrono::duration_cast<Ms>(r.instant - m.depuis).count());
            EXIGER(vd.tempsMs == attendu);
            m.depuis = std::max(m.depuis, r.instant);
        } else {
            EXIGER(vd.tempsMs == 0);
        }

        if (aUneNote) {
            const int indice = m.attendues[m.repondues++];
            const EntreeAffichee &e = m.contenu->entrees[indice];
            EXIGER(vd.indice == indice);
            EXIGER(vd.attendue && *vd.attendue == NumeroNote(e.note));
            EXIGER(vd.alterationAttendue == e.alteration);
            EXIGER((vd.issue == IssueReponse::juste) == Juste(lue, e, m_cle, octaveIgnoree));
            EXIGER(vd.issue == IssueReponse::juste || vd.issue == IssueReponse::fausse);
        } else {
            EXIGER(vd.issue == IssueReponse::extra && vd.indice == -1 && !vd.attendue);
        }
        m.verdicts.push_back(vd);
        EXIGER(v.AttenteTerminee()
               == (m.ouvert && !m.attendues.empty() && m.repondues == int(m.attendues.size())));
    }

    // The record of the display that just closed, or an empty one outside a run.
    void Fermer(const ReleveAffichage &r, bool arret)
    {
        if (!m.enCours) {
            EXIGER(r.lignes.empty());
            return;
        }
        EXIGER(r.affichage == m.affichage);
        // The answers as they were given, then the notes left unanswered, once each.
        EXIGER(r.lignes.size() >= m.verdicts.size());
        std::vector<int> vues(ContenuAffichage::Capacite, 0);
        for (size_t k = 0; k < r.lignes.size(); ++k) {
            const Verdict &ligne = r.lignes[k];
            EXIGER(ligne.affichage == m.affichage);
            if (k < m.verdicts.size()) {
                const Verdict &donne = m.verdicts[k];
                EXIGER(ligne.issue == donne.issue && ligne.indice == donne.indice
                       && ligne.tempsMs == donne.tempsMs && ligne.reponse.has_value());
            } else {
                EXIGER(ligne.issue == IssueReponse::manquee && !ligne.reponse);
                EXIGER(ligne.tempsMs == 0);
                ++m.manquees;
            }
            if (ligne.issue == IssueReponse::extra)
                continue;
            EXIGER(m.ouvert && ligne.indice >= 0 && ligne.indice < ContenuAffichage::Capacite);
            EXIGER(ligne.attendue
                   && *ligne.attendue == NumeroNote(m.contenu->entrees[ligne.indice].note));
            ++vues[ligne.indice];
        }
        for (int i = 0; i < ContenuAffichage::Capacite; ++i) {
            const bool attendue
                    = std::find(m.attendues.begin(), m.attendues.end(), i) != m.attendues.end();
            EXIGER(vues[i] == (attendue && m.ouvert ? 1 : 0));
        }
        m.verdicts.clear();
        m.ouvert = false;
        m.attendues.clear();
        m.repondues = 0;
        if (arret)
            m.enCours = false;
        EXIGER(v.EnCours() == m.enCours);
        EXIGER(!v.AttenteTerminee());
    }

    void ExigerBilan()
    {
        const Score s = v.Bilan();
        EXIGER(s.justes >= 0 && s.fausses >= 0 && s.manquees >= 0 && s.extras >= 0);
        EXIGER(s.justes + s.fausses + s.extras == m.reponses);
        EXIGER(s.justes + s.fausses + s.manquees + s.extras == m.reponses + m.manquees);
        EXIGER((s.medianeMs == -1) == (s.justes + s.fausses == 0));
        EXIGER(s.medianeMs >= -1 && s.medianeMs <= 60'000);
    }

    FuzzedDataProvider &m_fdp;
    Verificateur v;
    Modele m;
    // The open display's contents must outlive the next one's drawing.
    ContenuAffichage m_contenus[2];
    int m_suivant = 0;
    Instant m_maintenant = Instant{} + std::chrono::hours(1);
    TypeDeCle m_cle = TypeDeCle::sol;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider fdp(data, size);
    Banc banc(fdp);
    banc.Executer();
    return 0;
}
