#include "platform/abc/calls.h"

#include <atomic>

namespace crv::abc {

namespace {

Long& ownRequest() {
  thread_local Long v = 0;
  return v;
}
Long& ownResponse() {
  thread_local Long v = 0;
  return v;
}

// Installed at start-up, read by every window on every thread.
std::atomic<Long& (*)()> requestOf{&ownRequest};
std::atomic<Long& (*)()> responseOf{&ownResponse};

}  // namespace

void useCallGlobals(CallGlobals g) {
  requestOf.store(g.request ? g.request : &ownRequest);
  responseOf.store(g.response ? g.response : &ownResponse);
}

Long& globalRequest() { return requestOf.load()(); }
Long& globalResponse() { return responseOf.load()(); }

}  // namespace crv::abc
