// The bar composer and the display cycle, on any parameter set and any sequence of random
// numbers: ticks, whole displays, single bars at any place, new starts, new settings and the
// shutdown step, in any order. The sanitizers watch every array; the checks below watch what
// the composer records: pitches between the two limits, bars of random values that last
// exactly four quarter notes, and a display memory that keeps within its 64 entries.

#include "outils.h"

#include "commun/factices.h"
#include "engine/exercice.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int DureeDUneMesure = 16;

NumeroNote Note(FuzzedDataProvider &fdp)
{
    // Mostly the notes of a staff and its ledger lines; now and then any 16-bit number, which
    // costs thousands of ledger lines.
    return fdp.ConsumeIntegralInRange(0, 7) == 0 ? fdp.ConsumeIntegral<NumeroNote>()
                                                 : fdp.ConsumeIntegralInRange<NumeroNote>(0, 80);
}

void TirerParametres(FuzzedDataProvider &fdp, Parametres &p)
{
    p.Intervalle = fdp.ConsumeIntegral<quint16>();
    p.DureeMetronome = fdp.ConsumeIntegral<quint16>();
    p.UseMetronome = fdp.ConsumeBool();
    p.NoteBasse = Note(fdp);
    p.NoteHaute = Note(fdp);
    p.NbNotesParmesure = fdp.ConsumeBool() ? fdp.ConsumeIntegral<quint16>()
                                           : fdp.ConsumeIntegralInRange<quint16>(0, 5);
    p.NbMesuresParAff = fdp.ConsumeBool() ? fdp.ConsumeIntegral<quint16>()
                                          : fdp.ConsumeIntegralInRange<quint16>(0, 5);
    p.MonTypeDeNotes = TypeDeNote(fdp.ConsumeIntegralInRange<quint8>(0, 12));
    p.MonTypeDeCle = TypeDeCle(fdp.ConsumeIntegralInRange<quint8>(0, 3));
    p.LectureDecallee = fdp.ConsumeBool();
    p.AffNomNotes = fdp.ConsumeBool();
    p.AffSilences = fdp.ConsumeBool();
    static constexpr quint16 Zooms[] = {100, 150, 200, 0, 120, 65535};
    p.Zoom = fdp.PickValueInArray(Zooms);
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
        TirerParametres(m_fdp, p);
        e.setTailleImage(m_fdp.ConsumeIntegralInRange(0, 3000),
                         m_fdp.ConsumeIntegralInRange(0, 400));
        son.echoue = m_fdp.ConsumeBool();
        Preparer();
        for (int op = 0; op < 24 && m_fdp.remaining_bytes() > 0; ++op) {
            switch (m_fdp.ConsumeIntegralInRange(0, 7)) {
            case 0:
            case 1:
            case 2:
                Tick();
                break;
            case 3:
                Affichage();
                break;
            case 4:
                MesureSeule();
                break;
            case 5:
                Demarrer();
                break;
            case 6: // the options dialog confirmed, then "Lancer"
                TirerParametres(m_fdp, p);
                Preparer();
                break;
            case 7: // the shutdown step, and perhaps a late tick after it
                e.images.Liberer();
                if (m_fdp.ConsumeBool())
                    e.images.Creer();
                e.Initialiser();
                break;
            }
            ExigerMemoireBornee();
        }
    }

private:
    void Preparer()
    {
        e.Initialiser();
        Demarrer();
    }

    void Demarrer()
    {
        e.Demarrer();
        m_suivie = true;
    }

    void Tick()
    {
        const Memoire avant = Photo();
        const bool etaitLance = e.JustLaunched;
        const qsizetype sonsAvant = son.joues.size();
        const Top top = e.DessinerLaPortee(son);
        // A failed sound is reported by the tick that played it, and the tick goes on.
        EXIGER(top.erreurSon.isEmpty() == (!son.echoue || son.joues.size() == sonsAvant));
        const bool dessine = top.affichage;
        if (!dessine)
            EXIGER(e.JustLaunched == etaitLance);
        if (dessine)
            ApresAffichage(avant, etaitLance);
    }

    void Affichage()
    {
        const Memoire avant = Photo();
        const bool etaitLance = e.JustLaunched;
        e.DessinerAffichage();
        ApresAffichage(avant, etaitLance);
    }

    int NbMesures() const { return std::min<int>(p.NbMesuresParAff, 4); }

    // A bar composed on its own, at any place and with any number: afterwards the memory no
    // longer follows the displays until the next start.
    void MesureSeule()
    {
        const auto posi = m_fdp.ConsumeIntegral<qint16>();
        const auto cpt = m_fdp.ConsumeBool() ? m_fdp.ConsumeIntegral<qint16>()
                                             : m_fdp.ConsumeIntegralInRange<qint16>(-1, 6);
        const bool rappel = p.LectureDecallee && !e.JustLaunched && cpt < NbMesures();
        const qint16 nbnAvant = e.memoire.globalNbn;
        QImage image(600, 300, QImage::Format_RGB32);
        qint16 largeur = 0;
        {
            QPainter peintre(&image);
            largeur = e.ComposerMesure(peintre, posi, cpt);
        }
        m_suivie = false;

        const int dist = e.geo.Separation - 5;
        if (dist > 0) {
            EXIGER(largeur % dist == 0);
            const int nbn = largeur / dist - 1;
            EXIGER(nbn >= 0 && nbn <= 16);
            if (!rappel)
                ExigerMesureComposee(nbn);
        }
        if (rappel || !p.LectureDecallee) {
            EXIGER(e.memoire.globalNbn == nbnAvant);
            return;
        }
        const int indice = std::clamp<int>(cpt - 1, 0, 3);
        const int qte = e.memoire.globalMemoQte[indice];
        const int ajoutees = e.memoire.globalNbn - nbnAvant;
        EXIGER(ajoutees >= 0 && ajoutees <= qte);
        if (dist > 0)
            EXIGER(largeur == (qte + 1) * dist);
        ExigerMesureComposee(qte);
        // Only a bar recorded whole can be checked as a bar.
        if (ajoutees == qte)
            ExigerEntrees(nbnAvant, qte);
    }

    void ExigerMesureComposee(int nbn)
    {
        if (p.MonTypeDeNotes == TypeDeNote::toutes)
            EXIGER(nbn >= 1 && nbn <= 16);
        else
            EXIGER(nbn == std::min<int>(p.NbNotesParmesure, 16));
    }

    // The entries of one composed or recalled bar.
    void ExigerEntrees(int debut, int nbn)
    {
        const MemoireAffichage &m = e.memoire;
        const NumeroNote bas = std::min(p.NoteBasse, p.NoteHaute);
        const NumeroNote haut = std::max(p.NoteBasse, p.NoteHaute);
        int total = 0;
        for (int i = debut; i < debut + nbn; ++i) {
            const auto note = NumeroNote(m.globalMemoNotes[i]);
            EXIGER(note >= bas && note <= haut);
            const TypeDeNote type = m.globalMemoTypes[i];
            if (p.MonTypeDeNotes == TypeDeNote::toutes) {
                EXIGER(type != TypeDeNote::toutes && type <= TypeDeNote::silquartsoupir);
                EXIGER(p.AffSilences || EstUneNote(type));
                EXIGER(m.globalmemoValue[i] == DureeDeType(type));
                total += m.globalmemoValue[i];
            } else {
                EXIGER(type == p.MonTypeDeNotes);
            }
        }
        if (p.MonTypeDeNotes == TypeDeNote::toutes)
            EXIGER(total == DureeDUneMesure);
    }

    struct Memoire
    {
        MemoireAffichage m;
        bool suivie = false;
    };

    Memoire Photo() const { return {e.memoire, m_suivie}; }

    void ApresAffichage(const Memoire &avant, bool etaitLance)
    {
        EXIGER(!e.JustLaunched);
        if (!m_suivie || !p.LectureDecallee)
            return;
        // The memory holds bars 2 onwards of this display, each a whole bar.
        const MemoireAffichage &m = e.memoire;
        EXIGER(m.globalNbn == e.numeroNoteDepart(qint16(NbMesures() - 1)));
        for (int k = 0; k < NbMesures() - 1; ++k) {
            ExigerMesureComposee(m.globalMemoQte[k]);
            ExigerEntrees(e.numeroNoteDepart(qint16(k)), m.globalMemoQte[k]);
        }
        // What this display showed after its first bar was what the last one kept after its
        // first bar: the bars moved one place to the left.
        if (!etaitLance && avant.suivie && NbMesures() >= 2) {
            const int garde = avant.m.globalNbn - avant.m.globalMemoQte[0];
            EXIGER(garde >= 0 && garde <= m.globalNbn);
            for (int i = 0; i < garde; ++i) {
                const int j = avant.m.globalMemoQte[0] + i;
                EXIGER(m.globalMemoNotes[i] == avant.m.globalMemoNotes[j]);
                EXIGER(m.globalMemoTypes[i] == avant.m.globalMemoTypes[j]);
                EXIGER(m.globalmemoValue[i] == avant.m.globalmemoValue[j]);
            }
        }
    }

    void ExigerMemoireBornee() const
    {
        const MemoireAffichage &m = e.memoire;
        EXIGER(m.globalNbn >= 0 && m.globalNbn <= MemoireAffichage::Capacite);
        for (const qint16 qte : m.globalMemoQte)
            EXIGER(qte >= 0 && qte <= MemoireAffichage::NbEntreesParMesure);
    }

    FuzzedDataProvider &m_fdp;
    Parametres p = ParametresParDefaut(QStringLiteral("/home/eleve/"));
    GenerateurFuzz generateur{m_fdp};
    Exercice e{p, generateur};
    LecteurFactice son;
    bool m_suivie = false; // the memory follows the displays since the last start
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    CreerApplicationHorsEcran("fuzz_composition");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider fdp(data, size);
    Banc banc(fdp);
    banc.Executer();
    return 0;
}
