// Preloaded into a program measured at start (LD_PRELOAD): when its first window has been
// exposed and painted, it writes on stderr the steady clock's time and the resident size, then
// ends the process at once. The same for the program and for the bare window it is compared
// with, so neither gets a head start.

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

namespace {

class Guet : public QObject
{
public:
    bool eventFilter(QObject *objet, QEvent *evenement) override
    {
        if (!m_vu && evenement->type() == QEvent::Expose && objet->isWindowType()) {
            m_vu = true;
            // The expose paints the window; the next turn of the loop sees it done.
            QTimer::singleShot(0, [] { Signaler(); });
        }
        return false;
    }

private:
    static void Signaler()
    {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        long residentKio = 0;
        std::ifstream etat("/proc/self/status");
        for (std::string ligne; std::getline(etat, ligne);) {
            if (ligne.rfind("VmRSS:", 0) == 0)
                residentKio = std::stol(ligne.substr(6));
        }
        std::fprintf(stderr,
                     "PRET %lld %ld\n",
                     static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec,
                     residentKio);
        std::fflush(stderr);
        std::_Exit(0);
    }

    bool m_vu = false;
};

void Installer()
{
    QCoreApplication::instance()->installEventFilter(new Guet);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Installer)
