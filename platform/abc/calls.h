#pragma once
// How one procedure asks another for a record and hears the answer.
//
// The request and response travel in the data library's per-thread GLOBALREQUEST and
// GLOBALRESPONSE. The data library is a later layer than the class library, so the class
// library reaches those two variables through accessors the data library installs once:
//
//   crv::abc::useCallGlobals({[]() -> Long& { return GLOBALREQUEST; },
//                             []() -> Long& { return GLOBALRESPONSE; }});
//
// Until that is done the class library keeps a per-thread pair of its own, so windows still
// agree among themselves (its own tests run that way).
#include "platform/runtime/types.h"

namespace crv::abc {

// The request codes and responses, by the values the data library gives InsertRecord,
// ChangeRecord, DeleteRecord, SelectRecord, ViewRecord, RequestCompleted, RequestCancelled.
namespace req {
inline constexpr Long Insert = 1;
inline constexpr Long Change = 2;
inline constexpr Long Delete = 3;
inline constexpr Long Select = 4;
inline constexpr Long View = 6;
inline constexpr Long Completed = 1;
inline constexpr Long Cancelled = 2;
}  // namespace req

struct CallGlobals {
  Long& (*request)() = nullptr;   // this thread's GLOBALREQUEST
  Long& (*response)() = nullptr;  // this thread's GLOBALRESPONSE
};

// Installs the accessors (process-wide; each call of an accessor answers the calling
// thread's variable). Null members put back the class library's own pair.
void useCallGlobals(CallGlobals g);
Long& globalRequest();
Long& globalResponse();

}  // namespace crv::abc
