#pragma once

#include <QString>
#include <QTextStream>

class TDaysawayDataMod;

// The start every second-copy helper program shares: the settings redirected to the test's folder, the
// user name set, every message printed as "message <instruction>" and answered with its OK, and the data
// module opened on the data folder the settings name. False (after printing "startup failed") when the
// module did not open.
bool StartHelperCopy(TDaysawayDataMod &dataMod, const QString &settingsPath, const QString &user, QTextStream &out);
