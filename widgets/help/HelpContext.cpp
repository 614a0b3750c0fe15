/*
 * Routes help requests to one handler held in a function-local static; an empty handler drops
 * them.
 */
#include "widgets/help/HelpContext.h"

namespace {

HelpContextHandler &CurrentHelpHandler()
{
    static HelpContextHandler handler;
    return handler;
}

} // namespace

HelpContextHandler SetHelpContextHandler(HelpContextHandler handler)
{
    // Moved out first, so the caller can reinstall it later.
    HelpContextHandler previous = std::move(CurrentHelpHandler());
    CurrentHelpHandler() = std::move(handler);
    return previous;
}

void ShowHelpContext(int context)
{
    if (const HelpContextHandler &handler = CurrentHelpHandler())
        handler(context);
}
