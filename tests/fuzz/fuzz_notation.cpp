// Keys, accidentals and clefs on any parameter set and any sequence of random numbers: starts,
// displays, marks and new sizes, engraved. The checks watch what every display shows: each note
// altered by at most a semitone, its sign agreeing with what it carries, an accidental held to
// its bar line and no further, one sounding pitch per note that reads back as the same note,
// the bars carried over by offset reading with their accidentals, and every glyph on the surface.

#include "outils.h"

#include "engine/exercice.h"
#include "engine/tonalite.h"
#include "practice/reponse.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QGuiApplication>

#include <algorithm>
#include <vector>

namespace {

void TirerReglages(FuzzedDataProvider &fdp, Parametres &p, Extras &x)
{
    p.NoteBasse = fdp.ConsumeIntegralInRange<NumeroNote>(0, 69);
    p.NoteHaute = fdp.ConsumeIntegralInRange<NumeroNote>(0, 69);
    p.NbNotesParmesure = fdp.ConsumeIntegralInRange<quint16>(0, 17);
    p.NbMesuresParAff = fdp.ConsumeIntegralInRange<quint16>(0, 5);
    p.MonTypeDeNotes = TypeDeNote(fdp.ConsumeIntegralInRange<quint8>(0, 10));
    p.MonTypeDeCle = TypeDeCle(fdp.ConsumeIntegralInRange<quint8>(0, 1));
    p.LectureDecallee = fdp.ConsumeBool();
    p.AffNomNotes = fdp.ConsumeBool();
    p.AffSilences = fdp.ConsumeBool();
    x.Armure = fdp.ConsumeIntegralInRange(-9, 9);
    x.ArmureAuHasard = fdp.ConsumeBool();
    x.Alterations = NiveauAlterations(fdp.ConsumeIntegralInRange<quint8>(0, 2));
    x.Cle = CleChoisie(fdp.ConsumeIntegralInRange<quint8>(0, 3));
}

class Banc
{
public:
    explicit Banc(FuzzedDataProvider &fdp)
        : m_fdp(fdp)
    {
        e.images.Creer();
    }

    void Executer()
    {
        TirerReglages(m_fdp, p, x);
        e.setNotation(x);
        e.setPorteeAdaptee(true);
        Taille();
        e.Initialiser();
        e.Demarrer();
        for (int op = 0; op < 24 && m_fdp.remaining_bytes() > 0; ++op) {
            switch (m_fdp.ConsumeIntegralInRange(0, 5)) {
            case 0:
            case 1:
            case 2:
                Affichage();
                break;
            case 3:
                e.Demarrer();
                m_precedent.clear();
                break;
            case 4:
                e.Marquer(m_fdp.ConsumeIntegralInRange(-1, 65), Marque::juste);
                break;
            case 5:
                Taille();
                break;
            }
        }
    }

private:
    void Taille()
    {
        static constexpr qreal Ratios[] = {1, 1.5, 2};
        e.setTailleImage(m_fdp.ConsumeIntegralInRange(0, 4000),
                         m_fdp.ConsumeIntegralInRange(0, 2200),
                         m_fdp.PickValueInArray(Ratios));
    }

    void Affichage()
    {
        const bool premier = e.JustLaunched;
        e.DessinerAffichage();
        const TypeDeCle cle = e.Cle();
        const int armure = e.Armure();
        EXIGER(armure >= -7 && armure <= 7);
        EXIGER(x.ArmureAuHasard || armure == std::clamp(x.Armure, -7, 7));
        const ContenuAffichage &c = e.contenu;
        for (int i = 0; i < c.nb; ++i) {
            const EntreeAffichee &n = c.entrees[size_t(i)];
            if (!EstUneNote(n.type)) {
                EXIGER(n.signe == Signe::aucun && n.alteration == 0);
                continue;
            }
            EXIGER(n.alteration >= -1 && n.alteration <= 1);
            // What the note carries: the last sign of its line or space in the bar, or its key.
            int tenue = AlterationDeLArmure(armure, NumeroNote(n.note));
            for (int j = 0; j < i; ++j) {
                const EntreeAffichee &avant = c.entrees[size_t(j)];
                if (avant.mesure == n.mesure && avant.note == n.note && EstUneNote(avant.type)
                    && avant.signe != Signe::aucun)
                    tenue = avant.alteration;
            }
            switch (n.signe) {
            case Signe::aucun:
                EXIGER(n.alteration == tenue);
                break;
            case Signe::diese:
                EXIGER(n.alteration == 1 && tenue != 1);
                break;
            case Signe::bemol:
                EXIGER(n.alteration == -1 && tenue != -1);
                break;
            case Signe::becarre:
                EXIGER(n.alteration == 0 && tenue != 0);
                break;
            }
            EXIGER(x.Alterations != NiveauAlterations::aucune || n.signe == Signe::aucun);
            // One sounding pitch, which reads back as the written note when it is natural.
            const int sonnant = MidiSonnant(cle, NumeroNote(n.note), n.alteration);
            EXIGER(sonnant - n.alteration == MidiSonnant(cle, NumeroNote(n.note)));
            const auto relue = NoteEcrite(cle, MidiSonnant(cle, NumeroNote(n.note)));
            EXIGER(!relue || *relue == NumeroNote(n.note));
        }
        // Offset reading: the bars after the first of the last display, moved one place left,
        // with their accidentals.
        if (p.LectureDecallee && !premier && !m_precedent.empty()) {
            size_t k = 0;
            for (const EntreeAffichee &avant : m_precedent) {
                if (avant.mesure < 2)
                    continue;
                EXIGER(k < size_t(c.nb));
                const EntreeAffichee &apres = c.entrees[k++];
                EXIGER(apres.mesure == avant.mesure - 1);
                EXIGER(apres.note == avant.note && apres.type == avant.type);
                EXIGER(apres.alteration == avant.alteration && apres.signe == avant.signe);
            }
        }
        m_precedent.assign(c.entrees.begin(), c.entrees.begin() + c.nb);
        // On the surface, when it is big enough for the staff at its natural size.
        const GeometrieGravee &g = e.Gravure();
        if (!g.estVide() && g.Interligne > 2
            && g.largeurNaturelle * g.Interligne <= g.surface.width()
            && g.hauteurNaturelle * g.Interligne <= g.surface.height()) {
            const QRect surface(QPoint(0, 0), (QSizeF(g.surface) / g.dpr).toSize());
            for (int i = 0; i < c.nb; ++i) {
                const QRect &glyphe = c.entrees[size_t(i)].glyphe;
                EXIGER(glyphe.isEmpty() || surface.adjusted(-1, -1, 1, 1).contains(glyphe));
            }
        }
    }

    FuzzedDataProvider &m_fdp;
    Parametres p = ParametresParDefaut(QStringLiteral("/home/eleve/"));
    Extras x;
    GenerateurFuzz generateur{m_fdp};
    Exercice e{p, generateur};
    std::vector<EntreeAffichee> m_precedent;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    CreerApplicationHorsEcran("fuzz_notation");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider fdp(data, size);
    Banc banc(fdp);
    banc.Executer();
    return 0;
}
