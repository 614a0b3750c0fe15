#pragma once

#include "core/AppMessage.h"

// The program's message boxes on screen: the request's caption, icon, texts and buttons in a modal
// box over the active window. Help shows its topic and asks again. Returns the mr* result.
int ShowMessageBox(const MessageRequest &request);
