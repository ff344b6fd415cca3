#include "inputs/voixreconnaisseur.h"

#include <QTest>

class TstVoix : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TstVoix)
#include "tst_voix.moc"
