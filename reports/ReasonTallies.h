#pragma once

#include <vector>

#include "core/records/TReason.h"

// The reasons a report tallies: every reason in the list's order, or only the one the job names
// (`onlyReasonID` not 0), each tally named, keyed and coloured after its reason. `TTally` is the
// report's own tally with `Name`, `ReasonID` and `Color`.
template <typename TTally>
std::vector<TTally> ReasonTallies(const TReasonListClass &reasons, int onlyReasonID)
{
    std::vector<TTally> tallies;
    for (int i = 0; i < reasons.Count(); ++i) {
        const TReasonRecClass *reason = reasons.Items(i);
        if (onlyReasonID != 0 && reason->ReasonID != onlyReasonID)
            continue;
        TTally tally;
        tally.Name = reason->Reason();
        tally.ReasonID = reason->ReasonID;
        tally.Color = reason->DisplayColor();
        tallies.push_back(tally);
    }
    return tallies;
}
