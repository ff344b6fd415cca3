#pragma once

class QCoreApplication;

// Qt's own dialogs and the number formats speak French, whatever the user's locale.
void ChargerTraductionsFrancaises(QCoreApplication &app);
