/*
 * Lets the learner pick the notes to practise by clicking them on a staff or by a preset.
 * ReglesNotesChoisies holds the offered range and the chosen set and has no widget; PorteeDeChoix
 * draws those rules and turns a click into a toggle; TNotesChoisies owns the rules, lends them to
 * the staff by pointer and shows messages and a summary. After each change the dialog calls
 * Actualiser, so that staff and summary follow the rules. Chosen notes outside the range are kept
 * until a preset or a clearing replaces the choice.
 */
#include "ui/noteschoisies.h"

#include "engine/contenu.h"
#include "engine/grandeportee.h"
#include "engine/noteschoisies.h"
#include "engine/tonalite.h"
#include "practice/reponse.h"
#include "settings/nomsnotes.h"
#include "ui/notesgravees.h"
#include "ui_noteschoisies.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

ReglesNotesChoisies::ReglesNotesChoisies(TypeDeCle cle,
                                         NumeroNote bas,
                                         NumeroNote haut,
                                         const std::vector<NumeroNote> &choisies,
                                         std::vector<StatistiqueNote> statistiques)
    : m_cle(cle)
    , m_choisies(choisies.begin(), choisies.end())
    , m_statistiques(std::move(statistiques))
{
    // The bounds may come in either order. At most ContenuAffichage::Capacite notes are offered,
    // counted from the lowest; those above are dropped.
    const int premiere = std::min(bas, haut);
    const int derniere
            = std::min<int>(std::max(bas, haut), premiere + ContenuAffichage::Capacite - 1);
    for (int note = premiere; note <= derniere; ++note)
        m_offertes.push_back(NumeroNote(note));
}

void ReglesNotesChoisies::Basculer(NumeroNote note)
{
    // erase returns the number removed: 0 means that the note was not chosen, and it is then
    // added.
    if (!m_choisies.erase(note))
        m_choisies.insert(note);
}

// Replaces the whole choice by the preset's notes and returns an empty string. When the preset
// finds nothing, it returns the reason and leaves the choice as it was.
QString ReglesNotesChoisies::Appliquer(Preset preset)
{
    if (m_offertes.empty())
        return {};
    namespace N = NotesATravailler;
    const NumeroNote ligne = NumeroLigneDuBasDe(m_cle);
    const NumeroNote bas = m_offertes.front();
    const NumeroNote haut = m_offertes.back();
    std::vector<NumeroNote> notes;
    QString aucune;
    switch (preset) {
    case Preset::lignes:
        notes = N::Lignes(ligne, bas, haut);
        aucune = QStringLiteral("Aucune note de l'étendue n'est sur une ligne de la portée.");
        break;
    case Preset::interlignes:
        notes = N::Interlignes(ligne, bas, haut);
        aucune = QStringLiteral("Aucune note de l'étendue n'est dans un interligne.");
        break;
    case Preset::lignesSupplementaires:
        notes = N::LignesSupplementaires(ligne, bas, haut);
        aucune = QStringLiteral("Aucune note de l'étendue ne s'écrit avec une ligne "
                                "supplémentaire : élargissez l'étendue dans les options.");
        break;
    case Preset::notesFaibles:
        notes = N::Faibles(m_statistiques, bas, haut);
        aucune = QStringLiteral("Le journal ne montre aucune note faible dans l'étendue : il faut "
                                "qu'une note ait reçu au moins %1 réponses, dont un cinquième "
                                "fausses ou manquées. Faites quelques exercices vérifiés.")
                         .arg(N::MinReponses);
        break;
    }
    // On the piano's two staves one bottom line cannot serve the whole range, so the list made
    // above is thrown away and only its message is kept. Weak notes come from the statistics, not
    // from a place on the staff, and need no second pass.
    if (m_piano && preset != Preset::notesFaibles) {
        // Each note on the staff that shows it, in that staff's clef.
        notes.clear();
        for (const NumeroNote note : m_offertes) {
            const NoteDePortee placee = PorteeDeLecture(note, m_piano->first, m_piano->second);
            const NumeroNote ligneDuBas = NumeroLigneDuBasDe(placee.cle);
            // The range is narrowed to a single note, so a result that is not empty means that
            // this note has the wanted place. The test uses the note as placed on its staff, but
            // the offered note is the one kept.
            const std::vector<NumeroNote> trouvee
                    = preset == Preset::lignes ? N::Lignes(ligneDuBas, placee.note, placee.note)
                      : preset == Preset::interlignes
                              ? N::Interlignes(ligneDuBas, placee.note, placee.note)
                              : N::LignesSupplementaires(ligneDuBas, placee.note, placee.note);
            if (!trouvee.empty())
                notes.push_back(note);
        }
    }
    if (notes.empty())
        return aucune;
    m_choisies = std::set<NumeroNote>(notes.begin(), notes.end());
    return {};
}

QString ReglesNotesChoisies::Resume() const
{
    // Example: with 60 to 72 offered and 60, 64 and 90 chosen, `dedans` is 2 and `dehors` is 1,
    // and the text says both.
    const int dedans
            = int(std::count_if(m_choisies.begin(), m_choisies.end(), [this](NumeroNote n) {
                  return std::find(m_offertes.begin(), m_offertes.end(), n) != m_offertes.end();
              }));
    const int dehors = int(m_choisies.size()) - dedans;
    QString texte = dedans == 0   ? QStringLiteral("Aucune note choisie : toutes les notes de "
                                                   "l'étendue seront tirées.")
                    : dedans == 1 ? QStringLiteral("1 note choisie.")
                                  : QStringLiteral("%1 notes choisies.").arg(dedans);
    if (dehors > 0)
        texte += QStringLiteral(" %1 hors de l'étendue, gardée(s) mais non tirée(s).").arg(dehors);
    return texte;
}

QString ResumeDesNotesChoisies(const std::vector<NumeroNote> &choisies)
{
    // An empty choice means no restriction, not that nothing will be drawn.
    if (choisies.empty())
        return QStringLiteral("toutes les notes de l'étendue");
    QStringList textes;
    for (NumeroNote note : choisies)
        textes << NumeroNoteToString(note);
    return textes.join(QStringLiteral(" · "));
}

PorteeDeChoix::PorteeDeChoix(QWidget *parent)
    : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

// The rules are borrowed and must outlive their use here. With a null pointer the staff ignores
// clicks and keeps its last image.
void PorteeDeChoix::setRegles(ReglesNotesChoisies *regles)
{
    m_regles = regles;
    Redessiner();
}

void PorteeDeChoix::Redessiner()
{
    if (!m_regles)
        return;
    // Built in the order of Offertes(): CentreDeNote and mousePressEvent rely on the centre at
    // index i being that of the offered note at index i.
    std::vector<NoteDessinee> notes;
    for (NumeroNote note : m_regles->Offertes()) {
        const bool choisie = m_regles->EstChoisie(note);
        notes.push_back(
                {note,
                 choisie ? QColor(Qt::black) : QColor(190, 190, 190),
                 TexteSonnant(m_regles->Cle(), note, AlterationDeLArmure(m_regles->Armure(), note)),
                 choisie ? QStringLiteral("✓") : QString()});
    }
    DessinProgres dessin = DessinerNotesGravees(m_regles->Cle(),
                                                notes,
                                                palette().color(QPalette::Window),
                                                devicePixelRatioF(),
                                                m_regles->Piano(),
                                                m_regles->Armure());
    m_image = std::move(dessin.image);
    m_centres = std::move(dessin.centres);
    // The image is drawn at the screen's pixel ratio, so its size is converted back: 800 × 400
    // pixels at ratio 2 make a widget of 400 × 200. The fixed size also tells the scroll area how
    // far to scroll.
    setFixedSize(m_image.isNull() ? QSize(200, 100) : m_image.deviceIndependentSize().toSize());
    update();
}

QPoint PorteeDeChoix::CentreDeNote(NumeroNote note) const
{
    if (!m_regles)
        return {-1, -1};
    const auto &offertes = m_regles->Offertes();
    // For a note that is not offered, find stops at the end and the index equals the number of
    // notes, which the next test turns into (-1, -1).
    const auto i = std::find(offertes.begin(), offertes.end(), note) - offertes.begin();
    if (i >= qsizetype(m_centres.size()))
        return {-1, -1};
    return m_centres[size_t(i)];
}

void PorteeDeChoix::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, m_image);
}

void PorteeDeChoix::mousePressEvent(QMouseEvent *event)
{
    if (!m_regles || m_centres.empty() || event->button() != Qt::LeftButton)
        return;
    // A note's column is its slot: the whole height above and below its head.
    const int x = event->position().toPoint().x();
    // The comparison is strict, so a click halfway between two notes goes to the left one.
    std::size_t plusProche = 0;
    for (std::size_t i = 1; i < m_centres.size(); ++i) {
        if (std::abs(m_centres[i].x() - x) < std::abs(m_centres[plusProche].x() - x))
            plusProche = i;
    }
    // Half the gap between the first two centres serves for every note, which supposes even
    // spacing. With centres at 40, 70 and 100 it is 15: a click at 82 takes the note at 70, and
    // one at 120 is 20 away from the last and is ignored. A single note takes the whole width.
    const int demiPas = m_centres.size() > 1 ? (m_centres[1].x() - m_centres[0].x()) / 2 : width();
    if (std::abs(m_centres[plusProche].x() - x) > demiPas)
        return;
    // The rules change first, then the image, and the signal goes last, so that a listener finds
    // both up to date.
    m_regles->Basculer(m_regles->Offertes()[plusProche]);
    Redessiner();
    emit choixChange();
}

// The rules are taken by value: the dialog works on its own copy, and cancelling leaves the
// caller's as they were.
TNotesChoisies::TNotesChoisies(ReglesNotesChoisies regles, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TNotesChoisies>())
    , m_regles(std::move(regles))
{
    m_ui->setupUi(this);
    // Worded and drawn as the program's other dialogs, whatever the desktop's theme.
    for (const auto &[role, texte] :
         {std::pair{QDialogButtonBox::Ok, "Ok"}, std::pair{QDialogButtonBox::Cancel, "Annuler"}}) {
        QPushButton *bouton = m_ui->boutons->button(role);
        bouton->setText(QString::fromLatin1(texte));
        bouton->setIcon(QIcon());
    }
    // This draws the staff at once and gives it the size that the scroll area's minimum is worked
    // out from below.
    m_ui->portee->setRegles(&m_regles);
    using P = ReglesNotesChoisies::Preset;
    connect(m_ui->btLignes, &QPushButton::clicked, this, [this] { Appliquer(P::lignes); });
    connect(m_ui->btInterlignes, &QPushButton::clicked, this, [this] {
        Appliquer(P::interlignes);
    });
    connect(m_ui->btLignesSupplementaires, &QPushButton::clicked, this, [this] {
        Appliquer(P::lignesSupplementaires);
    });
    connect(m_ui->btNotesFaibles, &QPushButton::clicked, this, [this] {
        Appliquer(P::notesFaibles);
    });
    connect(m_ui->btToutEffacer, &QPushButton::clicked, this, [this] {
        m_regles.ToutEffacer();
        m_ui->lblMessage->clear();
        Actualiser();
    });
    connect(m_ui->portee, &PorteeDeChoix::choixChange, this, [this] {
        m_ui->lblMessage->clear();
        Actualiser();
    });
    connect(m_ui->boutons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The whole staff in view when the screen has the room, scrolled otherwise.
    const QSize staff = m_ui->portee->size() + QSize(4, 4);
    const QSize ecran = screen() ? screen()->availableSize() * 0.9 : staff;
    // Nine tenths of the screen, less 40 × 300 for the rest of the dialog, is the limit: a free
    // area of 1920 × 1080 gives at most 1688 × 672.
    m_ui->defilement->setMinimumSize(staff.boundedTo(ecran - QSize(40, 300)));
    Actualiser();
}

TNotesChoisies::~TNotesChoisies() = default;

PorteeDeChoix *TNotesChoisies::Portee() const
{
    return m_ui->portee;
}

void TNotesChoisies::Appliquer(ReglesNotesChoisies::Preset preset)
{
    // A preset that succeeds returns an empty text, which also wipes the message of an earlier
    // failure.
    m_ui->lblMessage->setText(m_regles.Appliquer(preset));
    Actualiser();
}

// Neither the staff nor the summary watches the rules, so this must follow each change made to
// m_regles.
void TNotesChoisies::Actualiser()
{
    m_ui->portee->Redessiner();
    m_ui->lblResume->setText(m_regles.Resume());
}
