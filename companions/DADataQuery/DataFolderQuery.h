#pragma once

#include <QString>

// The data-folder program's one question: where the administrator program's data folder is, as the
// settings name it (the user's value first, then the machine's); empty when neither names one.
QString StoredDataFolder();

// Shows the data folder in a plain message dialog with one OK button.
void ShowDataFolder();
