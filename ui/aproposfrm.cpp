#include "ui/aproposfrm.h"
#include "ui_aproposfrm.h"

#include "version.h"

#include <QPainter>

QString ChaineVersion;

namespace {

constexpr int MargeGauche = 115;
constexpr int MargeRetrait = 50;
constexpr int MargeVersion = 30;

constexpr QPoint PositionApropos(422, 184);

struct LigneApropos
{
    QString texte;
    int x = 0;
    int y = 0;      // top of the text
    int taille = 0; // points
    QColor couleur = Qt::black;
};

} // namespace

QString TexteVersion()
{
    return QStringLiteral("Version : %1.%2.%3")
            .arg(Version::Majeur)
            .arg(Version::Mineur)
            .arg(Version::Revision);
}

TAproposfrm::TAproposfrm(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TAproposfrm>())
{
    ui->setupUi(this);
    // FormClose: a closed About box is never shown again, so closing it frees it.
    setAttribute(Qt::WA_DeleteOnClose);
    // Empty until the picture is compiled in.
    ui->Image1->setPixmap(QPixmap(QStringLiteral(":/images/apropos")));
    connect(ui->BtOk, &QPushButton::clicked, this, &TAproposfrm::BtOkClick);
}

TAproposfrm::~TAproposfrm() = default;

void TAproposfrm::paintEvent(QPaintEvent *)
{
    const QColor bordeaux(128, 0, 0);
    const QColor vert(0, 128, 0);
    const LigneApropos lignes[] = {
            {QStringLiteral("Portelecteur"), MargeGauche, 25, 24, bordeaux},
            {QStringLiteral("Application d'entraînement à la lecture de notes"),
             MargeGauche,
             65,
             10,
             Qt::black},
            {QStringLiteral("Auteur : l'équipe Portelecteur"), MargeRetrait, 105, 12, vert},
            {QStringLiteral("portelecteur@example.org"), MargeRetrait, 130, 12, Qt::black},
            {ChaineVersion + QStringLiteral(" (13 mai 2022 linux)"),
             MargeVersion,
             175,
             18,
             Qt::black},
    };

    QPainter peintre(this);
    // The text sits on the window's own background.
    peintre.setBackgroundMode(Qt::OpaqueMode);
    peintre.setBackground(palette().window());
    for (const LigneApropos &ligne : lignes) {
        peintre.setFont(QFont(QStringLiteral("Georgia"), ligne.taille));
        peintre.setPen(ligne.couleur);
        const QRect place(ligne.x, ligne.y, width() - ligne.x, height() - ligne.y);
        peintre.drawText(place, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, ligne.texte);
    }
}

void TAproposfrm::BtOkClick()
{
    close();
}

void MontrerApropos(QWidget *parent)
{
    ChaineVersion = TexteVersion();
    // Freed by exec() itself as it returns (FormClose's WA_DeleteOnClose), even when no event
    // loop runs afterwards; exec() also copes with the parent taking it down meanwhile.
    auto *Aproposfrm = new TAproposfrm(parent);
    // Its place on the screen is its own, not centred on the main window.
    Aproposfrm->move(PositionApropos);
    Aproposfrm->exec();
}
