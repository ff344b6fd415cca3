// Whole checked exercises on any settings: any key or a key drawn at random, every clef the
// settings offer, each level of accidentals, any range, notes per bar, values and offset reading,
// drawn on the engraved staff at any size. The learner answers through every input, each turning
// what it receives into an answer its own way: keys typed (names, then an accidental's key, or a
// pause), the note buttons, MIDI bytes, pitches heard against a reference pitch, and names said.
// Each answer is meant right or wrong for the note it goes to, and the checker must agree; the
// counts must add up (right + wrong + missed + extra = answers + missed), every note must have
// one sounding pitch that reads back as itself, the ink must stay on the surface, and the
// journal must take every display and count it as the checker did.

#include "outils.h"

#include "engine/exercice.h"
#include "engine/tonalite.h"
#include "inputs/clavier.h"
#include "inputs/detecteurnotes.h"
#include "inputs/micro.h"
#include "inputs/midianalyseur.h"
#include "inputs/voixentree.h"
#include "journal/ecrivain.h"
#include "practice/reponse.h"
#include "practice/seance.h"
#include "settings/extras.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Every clef "Préférences…" offers, as the settings file names them: a clef added there is
// fuzzed without a change here.
const std::vector<CleChoisie> &ClesOffertes()
{
    static const std::vector<CleChoisie> cles = [] {
        std::vector<CleChoisie> c;
        for (int i = 0; i < 256; ++i) {
            if (!TexteDeCle(CleChoisie(i)).isEmpty())
                c.push_back(CleChoisie(i));
        }
        return c;
    }();
    return cles;
}

void TirerReglages(FuzzedDataProvider &fdp, Parametres &p, Extras &x)
{
    p.NoteBasse = fdp.ConsumeIntegralInRange<NumeroNote>(0, 69);
    p.NoteHaute = fdp.ConsumeIntegralInRange<NumeroNote>(0, 69);
    p.NbNotesParmesure = fdp.ConsumeIntegralInRange<quint16>(1, 4);
    p.NbMesuresParAff = fdp.ConsumeIntegralInRange<quint16>(1, 4);
    p.MonTypeDeNotes = TypeDeNote(fdp.ConsumeIntegralInRange<quint8>(0, quint8(TypeDeNote::ronde)));
    p.MonTypeDeCle = fdp.ConsumeBool() ? TypeDeCle::fa : TypeDeCle::sol;
    p.LectureDecallee = fdp.ConsumeBool();
    p.AffNomNotes = fdp.ConsumeBool();
    p.AffSilences = fdp.ConsumeBool();
    // Now and then a key beyond seven signs, as a settings file edited by hand may hold.
    x.Armure = fdp.ConsumeIntegralInRange(0, 15) == 0 ? fdp.ConsumeIntegralInRange(-9, 9)
                                                      : fdp.ConsumeIntegralInRange(-7, 7);
    x.ArmureAuHasard = fdp.ConsumeIntegralInRange(0, 3) == 0;
    x.Alterations = NiveauAlterations(fdp.ConsumeIntegralInRange<quint8>(0, 2));
    x.Cle = ClesOffertes()[fdp.ConsumeIntegralInRange<size_t>(0, ClesOffertes().size() - 1)];
    x.OctaveIgnoree = fdp.ConsumeBool();
    x.BonneReponse = fdp.ConsumeBool();
    x.Transposition
            = fdp.ConsumeIntegralInRange(-Extras::TranspositionMax, Extras::TranspositionMax);
    x.DiapasonLa = fdp.ConsumeIntegralInRange(Extras::DiapasonMin, Extras::DiapasonMax);
    x.Justesse = JustesseExigee(fdp.ConsumeIntegralInRange<quint8>(0, 2));
}

QDateTime Moment()
{
    return QDateTime(QDate(2024, 5, 17), QTime(14, 3, 22), Qt::OffsetFromUTC, 7200);
}

// The keys that type each name: its letter, its digit on the number row and on an AZERTY one.
constexpr std::array<std::array<int, 3>, 7> TouchesDesNoms{{
        {Qt::Key_D, Qt::Key_1, Qt::Key_Ampersand},
        {Qt::Key_R, Qt::Key_2, Qt::Key_Eacute},
        {Qt::Key_M, Qt::Key_3, Qt::Key_QuoteDbl},
        {Qt::Key_F, Qt::Key_4, Qt::Key_Apostrophe},
        {Qt::Key_S, Qt::Key_5, Qt::Key_ParenLeft},
        {Qt::Key_L, Qt::Key_6, Qt::Key_Minus},
        {Qt::Key_I, Qt::Key_7, Qt::Key_Egrave},
}};
// The keys of each accidental, from ♭ to ♯.
constexpr std::array<std::array<int, 2>, 3> TouchesDesAlterations{{
        {Qt::Key_Minus, Qt::Key_B},
        {Qt::Key_Equal, Qt::Key_Equal},
        {Qt::Key_Plus, Qt::Key_NumberSign},
}};

class Banc
{
public:
    Banc(FuzzedDataProvider &fdp, EcrivainJournal &journal)
        : m_fdp(fdp)
        , m_journal(journal)
    {
        e.images.Creer();
        m_seance.setReleves([this](const ReleveAffichage &r) { Consigner(r); });
        QObject::connect(
                &m_clavier, &Entree::reponse, [this](const Reponse &r) { m_tapees.push_back(r); });
    }

    void Executer()
    {
        TirerReglages(m_fdp, p, x);
        e.setNotation(x);
        e.setPorteeAdaptee(true);
        Taille();
        e.Initialiser();
        Commencer();
        for (int op = 0; op < 40 && m_fdp.remaining_bytes() > 0; ++op) {
            switch (m_fdp.ConsumeIntegralInRange(0, 9)) {
            case 0:
            case 1:
                Affichage();
                break;
            case 2:
                Taille();
                break;
            case 3:
                Terminer();
                Commencer();
                break;
            case 4:
                Bruit();
                break;
            default:
                Repondre();
                break;
            }
            ExigerBilan();
            ExigerEncreSurLaSurface();
        }
        Terminer();
    }

private:
    void Taille()
    {
        static constexpr qreal Ratios[] = {1, 1.5, 2};
        const int largeur = m_fdp.ConsumeIntegralInRange(0, 4000);
        const int hauteur = m_fdp.ConsumeIntegralInRange(0, 2200);
        e.setTailleImage(largeur, hauteur, m_fdp.PickValueInArray(Ratios));
    }

    void Commencer()
    {
        e.Demarrer();
        m_montre = false; // a start blanks the staff; the last display's entries stay behind
        m_cle = e.Cle();
        m_seance.Commencer(p.LectureDecallee, x.OctaveIgnoree, m_cle, x.BonneReponse);
        QString erreur;
        EXIGER(m_clavier.Ouvrir(x, &erreur));
        m_alterations = false; // until a display says otherwise
        Parametres ecrits = p;
        ecrits.MonTypeDeCle = m_cle;
        m_journal.Traiter(CommandesJournal::Commencer{ecrits, EntreeReponse::clavier, Moment()});
        EXIGER(m_journal.ExerciceEnCours());
        m_reponses = 0;
        m_manquees = 0;
        m_lignes = {};
    }

    void Terminer()
    {
        m_clavier.Fermer();
        m_tapees.clear();
        m_seance.Terminer();
        ExigerBilan();
        // Every display reached the journal, counted as the checker counted it.
        const Score s = m_seance.verificateur().Bilan();
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("fuzz")));
        EXIGER(q.exec(QStringLiteral("SELECT justes, fausses, manquees, extras FROM exercices"
                                     " ORDER BY id DESC LIMIT 1"))
               && q.next());
        EXIGER(q.value(0).toInt() == s.justes && q.value(1).toInt() == s.fausses
               && q.value(2).toInt() == s.manquees && q.value(3).toInt() == s.extras);
        // Every row, with the spelling of the note and of the answer.
        EXIGER(q.exec(QStringLiteral(
                       "SELECT count(*), total(alteration_attendue), total(alteration),"
                       " total(coalesce(attendue, 0)) FROM reponses"
                       " WHERE exercice = (SELECT max(id) FROM exercices)"))
               && q.next());
        EXIGER(q.value(0).toLongLong() == m_lignes.nb
               && q.value(1).toLongLong() == m_lignes.alterationsAttendues
               && q.value(2).toLongLong() == m_lignes.alterations
               && q.value(3).toLongLong() == m_lignes.notes);
        m_journal.Traiter(
                CommandesJournal::Terminer{{s.justes, s.fausses, s.manquees, s.extras}, Moment()});
        EXIGER(!m_journal.ExerciceEnCours());
    }

    // What the window does with each closed display's record.
    void Consigner(const ReleveAffichage &releve)
    {
        std::vector<LigneJournal> lignes;
        for (const Verdict &v : releve.lignes) {
            const LigneJournal &l = lignes.emplace_back(LigneDuVerdict(v));
            ++m_lignes.nb;
            if (l.attendue >= 0) {
                m_lignes.alterationsAttendues += l.alterationAttendue;
                m_lignes.notes += l.attendue;
            }
            if (l.reponse)
                m_lignes.alterations += l.reponse->alteration;
            if (v.issue == IssueReponse::manquee)
                ++m_manquees;
        }
        m_journal.Traiter(CommandesJournal::Affichage{lignes});
        EXIGER(m_journal.ExerciceEnCours());
    }

    void Affichage()
    {
        e.DessinerAffichage();
        m_montre = true;
        m_seance.NouvelAffichage(Horloge::now());
        m_clavier.NouvelAffichage(AlterationsDans(e.contenu));
        m_alterations = AlterationsDans(e.contenu);
        const ContenuAffichage &c = e.contenu;
        for (int i = 0; i < c.nb; ++i) {
            const EntreeAffichee &n = c.entrees[size_t(i)];
            if (!EstUneNote(n.type))
                continue;
            EXIGER(n.alteration >= -1 && n.alteration <= 1);
            // One sounding pitch: the natural's, moved by what the note carries, and the
            // natural's reads back as the note written.
            // On the grand staff, in the clef of the note's own staff.
            const auto note = NumeroNote(n.note);
            const TypeDeCle cle = n.cle.value_or(m_cle);
            EXIGER(MidiSonnant(cle, note, n.alteration) == MidiSonnant(cle, note) + n.alteration);
            const auto relue = NoteEcrite(cle, MidiSonnant(cle, note));
            EXIGER(!relue || *relue == note);
        }
    }

    // The name, accidental or pitch of the answer meant; `juste` says whether it is meant right.
    struct Intention
    {
        int nom = 0;
        int alteration = 0;
        int sonnant = 60;
        bool juste = false;
    };

    // The clef a note is read in: its staff's on the grand staff, else the run's.
    TypeDeCle CleDe(const NoteAttendue &attendue) const { return attendue.cle.value_or(m_cle); }

    Intention Tirer(const std::optional<NoteAttendue> &attendue)
    {
        Intention i;
        if (!attendue) {
            i.nom = m_fdp.ConsumeIntegralInRange(0, 6);
            i.alteration = m_fdp.ConsumeIntegralInRange(-1, 1);
            i.sonnant = m_fdp.ConsumeIntegralInRange(0, 127);
            return i;
        }
        const int nom = attendue->note % 7;
        const int alteration = attendue->alteration;
        const int sonnant = MidiSonnant(CleDe(*attendue), attendue->note, alteration);
        i.juste = m_fdp.ConsumeBool();
        if (i.juste) {
            i.nom = nom;
            i.alteration = alteration;
            i.sonnant = sonnant;
            // Any octave when the octave is not asked, as long as a note of the staff is
            // written there and a keyboard has the key.
            if (x.OctaveIgnoree) {
                const int octaves = m_fdp.ConsumeIntegralInRange(-2, 2);
                const int ecrite = attendue->note + 7 * octaves;
                if (ecrite >= 0 && ecrite <= 69 && sonnant + 12 * octaves >= 0
                    && sonnant + 12 * octaves <= 127)
                    i.sonnant += 12 * octaves;
            }
            return i;
        }
        // Wrong: another name, or the right one wrongly altered; a pitch that is another note.
        if (m_fdp.ConsumeBool()) {
            i.nom = (nom + m_fdp.ConsumeIntegralInRange(1, 6)) % 7;
            i.alteration = m_fdp.ConsumeIntegralInRange(-1, 1);
        } else {
            i.nom = nom;
            i.alteration = (alteration + 1 + m_fdp.ConsumeIntegralInRange(1, 2)) % 3 - 1;
        }
        int ecart = m_fdp.ConsumeIntegralInRange(-30, 30);
        if (x.OctaveIgnoree ? ecart % 12 == 0 : ecart == 0)
            ecart += m_fdp.ConsumeBool() ? 1 : -1;
        i.sonnant = sonnant + ecart;
        return i;
    }

    void Repondre()
    {
        if (!m_seance.EnCours())
            return;
        const std::optional<NoteAttendue> attendue = m_seance.verificateur().Prochaine();
        const Intention i = Tirer(attendue);
        std::optional<Reponse> r;
        switch (m_fdp.ConsumeIntegralInRange(0, 4)) {
        case 0:
            r = Taper(i);
            break;
        case 1: {
            const auto avant = m_tapees.size();
            m_clavier.Bouton(i.nom, i.alteration);
            EXIGER(m_tapees.size() == avant + 1);
            r = m_tapees.back();
            m_tapees.clear();
            EXIGER(r->entree == EntreeReponse::boutons && r->valeur == i.nom
                   && r->alteration == i.alteration);
            break;
        }
        case 2:
            r = Jouer(i.sonnant);
            break;
        case 3:
            // Wrong also when the note itself is played farther from it than is asked.
            if (attendue && !i.juste && x.Justesse != JustesseExigee::lecture
                && m_fdp.ConsumeBool())
                r = HorsDeJustesse(
                        MidiSonnant(CleDe(*attendue), attendue->note, attendue->alteration));
            else
                r = Entendre(i.sonnant);
            break;
        case 4:
            r = Dire(i);
            break;
        }
        if (!r)
            return; // not an answer: a sound beyond the keyboard, a name said unsurely
        // A name is right when spelled as the note is written (the keyboard of a display without
        // altered notes spells none); a pitch when it sounds as the note does.
        const bool juste = r->genre == Reponse::Genre::nom
                                   ? attendue && r->valeur == attendue->note % 7
                                             && r->alteration == attendue->alteration
                                   : i.juste;
        const Score avant = m_seance.verificateur().Bilan();
        m_seance.Repondre(*r);
        ++m_reponses;
        const Score apres = m_seance.verificateur().Bilan();
        if (!attendue)
            EXIGER(apres.extras == avant.extras + 1);
        else if (juste) {
            if (apres.justes != avant.justes + 1)
                std::fprintf(stderr,
                             "right answer judged wrong: %s for %s (clef %d)\n",
                             qPrintable(TexteDeReponse(LueDansLaCle(*r, CleDe(*attendue)),
                                                       CleDe(*attendue))),
                             qPrintable(TexteSonnant(
                                     CleDe(*attendue), attendue->note, attendue->alteration)),
                             int(CleDe(*attendue)));
            EXIGER(apres.justes == avant.justes + 1);
        } else
            EXIGER(apres.fausses == avant.fausses + 1);
    }

    // Any keys with any modifiers, and any MIDI bytes: whatever answers they give, each a name
    // or a key, goes to the checker as it would.
    void Bruit()
    {
        m_tapees.clear();
        const int nbTouches = m_fdp.ConsumeIntegralInRange(0, 8);
        for (int k = 0; k < nbTouches; ++k) {
            const int touche = m_fdp.ConsumeBool() ? m_fdp.ConsumeIntegral<int>()
                                                   : m_fdp.ConsumeIntegralInRange(0x20, 0xff);
            m_clavier.Touche(touche, Qt::KeyboardModifiers(m_fdp.ConsumeIntegral<quint32>()));
        }
        // The wait of a name left typed runs out.
        m_clavier.setAttente(std::chrono::milliseconds(0));
        QCoreApplication::processEvents();
        m_clavier.setAttente(EntreeClavier::Attente);
        std::vector<Reponse> reponses = std::exchange(m_tapees, {});
        for (const Reponse &r : reponses) {
            EXIGER(r.genre == Reponse::Genre::nom && r.valeur >= 0 && r.valeur <= 6);
            EXIGER(r.alteration >= -1 && r.alteration <= 1);
            EXIGER(m_alterations || r.alteration == 0);
        }
        const std::vector<quint8> octets
                = m_fdp.ConsumeBytes<quint8>(m_fdp.ConsumeIntegralInRange(0, 24));
        m_midi.LirePaquet(octets.data(), octets.size(), [&](const NoteMidi &n) {
            reponses.push_back(ReponseDeMidi(n.note, EntreeReponse::midi, Horloge::now()));
        });
        for (const Reponse &r : reponses) {
            if (!m_seance.EnCours())
                break;
            m_seance.Repondre(r);
            ++m_reponses;
        }
    }

    // The keys of the name, then those of its accidental or a pause; the keyboard's answer.
    std::optional<Reponse> Taper(const Intention &i)
    {
        m_tapees.clear();
        // AZERTY's La is the flat's key while a name waits: typed when none does.
        const auto &touches = TouchesDesNoms[size_t(i.nom)];
        int touche = m_fdp.PickValueInArray(touches);
        if (touche == Qt::Key_Minus)
            touche = Qt::Key_L;
        static constexpr Qt::KeyboardModifiers Modificateurs[]
                = {Qt::NoModifier, Qt::ShiftModifier, Qt::KeypadModifier};
        EXIGER(m_clavier.Touche(touche, m_fdp.PickValueInArray(Modificateurs)));
        if (!m_alterations) {
            // Nothing waits: the name answers at once, as typed.
            EXIGER(m_tapees.size() == 1);
        } else if (i.alteration != 0 || m_fdp.ConsumeBool()) {
            const auto &alteration = TouchesDesAlterations[size_t(i.alteration + 1)];
            EXIGER(m_clavier.Touche(m_fdp.PickValueInArray(alteration), Qt::NoModifier));
            EXIGER(m_tapees.size() == 1);
        } else {
            // The pause: the wait runs out.
            EXIGER(m_tapees.empty());
            m_clavier.setAttente(std::chrono::milliseconds(0));
            QCoreApplication::processEvents();
            m_clavier.setAttente(EntreeClavier::Attente);
            EXIGER(m_tapees.size() == 1);
        }
        const Reponse r = m_tapees.front();
        m_tapees.clear();
        EXIGER(r.genre == Reponse::Genre::nom && r.entree == EntreeReponse::clavier);
        EXIGER(r.valeur == i.nom);
        EXIGER(r.alteration == (m_alterations ? i.alteration : 0));
        return r;
    }

    // The key played on a MIDI keyboard, on any channel, between bytes that are no note.
    std::optional<Reponse> Jouer(int sonnant)
    {
        if (sonnant < 0 || sonnant > 127)
            return std::nullopt;
        std::vector<quint8> octets;
        if (m_fdp.ConsumeBool())
            octets.push_back(0xF8); // the clock
        octets.push_back(quint8(0x90 | m_fdp.ConsumeIntegralInRange(0, 15)));
        octets.push_back(quint8(sonnant));
        if (m_fdp.ConsumeBool())
            octets.push_back(0xFE); // active sensing, between a message's bytes
        octets.push_back(quint8(m_fdp.ConsumeIntegralInRange(1, 127)));
        std::vector<NoteMidi> notes;
        m_midi.LirePaquet(
                octets.data(), octets.size(), [&](const NoteMidi &n) { notes.push_back(n); });
        EXIGER(notes.size() == 1 && notes[0].note == sonnant);
        const Reponse r = ReponseDeMidi(notes[0].note, EntreeReponse::midi, Horloge::now());
        EXIGER(r.genre == Reponse::Genre::sonnant && r.valeur == sonnant);
        return r;
    }

    // The pitch played near the note, within the tolerance, against the reference pitch, on an
    // instrument that the settings transpose.
    std::optional<Reponse> Entendre(int sonnant)
    {
        const int joue = sonnant - x.Transposition;
        const ReglagesDetecteur reglages = ReglagesDe(x);
        const float marge = std::max(0.f, reglages.toleranceCents - 2.f);
        const float cents = float(m_fdp.ConsumeIntegralInRange(-100, 100)) / 100.f * marge;
        const double hertz = reglages.diapason * std::exp2((joue - 69 + cents / 100.0) / 12.0);
        const NoteEntendue note = NoteDeLaFrequence(hertz, reglages);
        EXIGER(note.midi == joue && !note.entreDeuxNotes);
        EXIGER(std::abs(note.ecartCents - cents) < 1.f);
        const Reponse r = ReponseDeNote(note, x.Transposition);
        EXIGER(r.entree == EntreeReponse::micro);
        EXIGER(r.genre == Reponse::Genre::sonnant && r.valeur == sonnant);
        return r;
    }

    // The pitch played beyond the tolerance asked, nearer to `sonnant` than to any other note:
    // no note of the staff, and how far it was.
    std::optional<Reponse> HorsDeJustesse(int sonnant)
    {
        const int joue = sonnant - x.Transposition;
        const ReglagesDetecteur reglages = ReglagesDe(x);
        const float cents
                = float(m_fdp.ConsumeIntegralInRange(int(reglages.toleranceCents) + 2, 48))
                  * (m_fdp.ConsumeBool() ? 1.f : -1.f);
        const double hertz = reglages.diapason * std::exp2((joue - 69 + cents / 100.0) / 12.0);
        const NoteEntendue note = NoteDeLaFrequence(hertz, reglages);
        EXIGER(note.midi == joue && note.entreDeuxNotes);
        const Reponse r = ReponseDeNote(note, x.Transposition);
        EXIGER(r.genre == Reponse::Genre::sansNom && r.valeur == sonnant);
        EXIGER(std::abs(r.cents - cents) <= 1 && r.cents != 0);
        return r;
    }

    // A name said, with « dièse » or « bémol » after it: heard surely, or unsurely and then no
    // answer.
    std::optional<Reponse> Dire(const Intention &i)
    {
        DecisionVoix d;
        d.sur = m_fdp.ConsumeIntegralInRange(0, 7) != 0;
        d.nom = i.nom;
        d.alteration = i.alteration;
        d.debut = Horloge::now();
        d.fin = d.debut + std::chrono::milliseconds(300);
        d.decision = d.fin;
        const std::optional<Reponse> r = ReponseDeLaVoix(d);
        EXIGER(r.has_value() == d.sur);
        if (r)
            EXIGER(r->genre == Reponse::Genre::nom && r->valeur == i.nom
                   && r->alteration == i.alteration && r->entree == EntreeReponse::voix);
        return r;
    }

    void ExigerBilan()
    {
        const Score s = m_seance.verificateur().Bilan();
        EXIGER(s.justes + s.fausses + s.manquees + s.extras == m_reponses + m_manquees);
    }

    // What the display shown drew and the answers written stay on the surface, when it is big
    // enough for the staff at its natural size.
    void ExigerEncreSurLaSurface()
    {
        const GeometrieGravee &g = e.Gravure();
        if (!m_montre || g.estVide() || g.Interligne <= 2
            || g.largeurNaturelle * g.Interligne > g.surface.width()
            || g.hauteurNaturelle * g.Interligne > g.surface.height())
            return;
        const QRect surface
                = QRect(QPoint(0, 0), (QSizeF(g.surface) / g.dpr).toSize()).adjusted(-1, -1, 1, 1);
        for (int i = 0; i < e.contenu.nb; ++i) {
            const QRect &glyphe = e.contenu.entrees[size_t(i)].glyphe;
            EXIGER(glyphe.isEmpty() || surface.contains(glyphe));
        }
        for (const QRect &ecrite : e.ReponsesEcrites())
            EXIGER(ecrite.isEmpty() || surface.contains(ecrite));
    }

    FuzzedDataProvider &m_fdp;
    EcrivainJournal &m_journal;
    Parametres p = ParametresParDefaut(QStringLiteral("/home/eleve/"));
    Extras x;
    GenerateurFuzz generateur{m_fdp};
    Exercice e{p, generateur};
    SeanceVerifiee m_seance{e};
    EntreeClavier m_clavier;
    AnalyseurMidi m_midi;
    std::vector<Reponse> m_tapees;
    TypeDeCle m_cle = TypeDeCle::sol;
    bool m_alterations = false;
    bool m_montre = false; // a display stands on the staff
    long m_reponses = 0;
    long m_manquees = 0;
    // What the rows handed to the journal add up to.
    struct
    {
        qint64 nb = 0;
        qint64 alterationsAttendues = 0;
        qint64 alterations = 0;
        qint64 notes = 0;
    } m_lignes;
};

EcrivainJournal *g_journal = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    CreerApplicationHorsEcran("fuzz_exercice");

    // One journal for the whole run, in the temporary folder; a write that fails says so.
    const QString chemin = QDir(QDir::tempPath())
                                   .filePath(QStringLiteral("fuzz_exercice-%1.sqlite")
                                                     .arg(QCoreApplication::applicationPid()));
    QFile::remove(chemin);
    // Gone at the end of the run, with its log; a run stopped by a finding leaves it behind.
    static QString fichier = chemin;
    std::atexit([] {
        for (const char *suffixe : {"", "-wal", "-shm"})
            QFile::remove(fichier + QLatin1String(suffixe));
    });
    EcrivainJournal::Rapports rapports;
    // Switched off, the journal says why next: the message is the finding.
    rapports.avertir = [](const QString &message) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        Violation("the journal could not be written", __FILE__, __LINE__);
    };
    rapports.desactiver = [] {
    };
    rapports.historiqueEfface = [] {
    };
    g_journal = new EcrivainJournal(chemin, rapports);
    EXIGER(g_journal->Ouvrir());
    QSqlDatabase lecture
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fuzz"));
    lecture.setDatabaseName(chemin);
    EXIGER(lecture.open());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The history cleared now and then, so that the file stays small over a long run.
    static int entrees = 0;
    if (++entrees % 256 == 0)
        g_journal->Traiter(CommandesJournal::Effacer{});
    FuzzedDataProvider fdp(data, size);
    Banc banc(fdp, *g_journal);
    banc.Executer();
    return 0;
}
