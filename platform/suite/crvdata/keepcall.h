#pragma once
// For the suite's small windows that open in the middle of a caller's form (the
// calculator, the send-to window, the choosers): the class library's window takes and
// sets GLOBALREQUEST and GLOBALRESPONSE, and the caller's must be as it left them.
#include "platform/suite/crvdata/globals.h"

namespace crv {

class KeepCallGlobals {
 public:
  KeepCallGlobals() : request_(GLOBALREQUEST), response_(GLOBALRESPONSE) { GLOBALREQUEST = 0; }
  ~KeepCallGlobals() {
    GLOBALREQUEST = request_;
    GLOBALRESPONSE = response_;
  }
  KeepCallGlobals(const KeepCallGlobals&) = delete;
  KeepCallGlobals& operator=(const KeepCallGlobals&) = delete;

 private:
  Long request_;
  Long response_;
};

}  // namespace crv
