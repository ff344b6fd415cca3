// The yardstick of the program's start: a bare Qt 6 window with a menu bar, as large as the
// program's main window, and nothing else.

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow fenetre;
    fenetre.setWindowTitle(QStringLiteral("Fenêtre nue"));
    QMenu *fichier = fenetre.menuBar()->addMenu(QStringLiteral("&Fichier"));
    fichier->addAction(QStringLiteral("Quitter"));
    QMenu *outils = fenetre.menuBar()->addMenu(QStringLiteral("&Outils"));
    outils->addAction(QStringLiteral("&Paramètres"));
    outils->addAction(QStringLiteral("A propos de..."));
    fenetre.resize(QGuiApplication::primaryScreen()->size().width(), 376);
    fenetre.show();
    return app.exec();
}
