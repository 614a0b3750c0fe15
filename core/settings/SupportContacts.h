#pragma once

#include <QString>

// How users reach support: settings of the installation (section Initialization: "SupportEmail",
// "SupportFax", "SupportVoiceMail"), machine scope first, with built-in defaults.
QString SupportEmailAddress();
QString SupportFaxNumber();
QString SupportVoiceMailNumber();
