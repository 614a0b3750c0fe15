// F1 in every window of the program opens the window's help: the form base (forms/, below the help)
// hands the window's help context to its handler, and this library makes that handler the program's
// help as it loads, so every window and dialog gets F1 without a handler of its own.
#include "forms/FormBase.h"
#include "widgets/help/HelpContext.h"

namespace {

const bool FormHelpInstalled = [] {
    SetFormHelpHandler([](int context) { ShowHelpContext(context); });
    return true;
}();

} // namespace
