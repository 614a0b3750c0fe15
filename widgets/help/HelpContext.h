#pragma once

#include <functional>

// Help: every window asks for its help context through one replaceable handler (tests record the
// contexts). The program installs the help viewer (InstallHelpViewer); without a handler nothing opens.
using HelpContextHandler = std::function<void(int context)>;
HelpContextHandler SetHelpContextHandler(HelpContextHandler handler);
void ShowHelpContext(int context);
