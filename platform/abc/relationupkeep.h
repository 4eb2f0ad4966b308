#pragma once
// What the relation manager (platform/abc/relation.h) does beyond the relations' rules so that
// a document and its rows stay one unit: steps that undo what a deleted child row did to other
// tables, the numbers of new records held in a session's name while rows gather under them,
// and the start-up upkeep that clears what a session that is gone left under such a number.
//
//   abc::SetRelationDeleteStep("ORHEADER", "ORDETAIL", undoLine);  // stock relief comes back
//   abc::ClearOrphans(ORHEADER);                                    // as the order list opens
#include <functional>
#include <string>
#include <string_view>

#include "platform/db/file.h"

namespace crv::abc {

// A step that runs inside the transaction of a delete, for each row of `child` that a
// cascade from `parent` deletes, before the row goes (a copy of the child record): what the
// row did to other tables is undone with it, as an order line's stock relief. False fails
// the whole delete (the step leaves the error state set).
void SetRelationDeleteStep(std::string_view parent, std::string_view child,
                           std::function<bool(const void* childRecord)> step);

// A new record of a table that others hang off may have rows written under its primed number
// before it is written itself (an order's lines while the order is on screen). Its number
// is held in the holder's name from PrimeNew until the record is added or given up, and
// given back to the counter only when nothing can stand under it any more (CancelNew).
// `holder` names this session (its mark), `gone` tells whether the session of a mark has
// ended; set once by the program. Unset, numbers are held by "", never taken for gone.
void SetNumberHolders(std::function<std::string()> holder, std::function<bool(std::string_view)> gone);

// Start-up upkeep of a document kind: removes, by the relations' rules and down the
// relations, the rows that hang off a number of `parent` with no row of its own that no
// live session holds (what a session that ended without saving or cancelling left), and
// forgets the numbers gone sessions held. One transaction, begun only when there is
// something to clear; answers how many numbers were cleared, -1 when it failed (error state
// set, nothing removed).
int ClearOrphans(const db::File& parent);

}  // namespace crv::abc
