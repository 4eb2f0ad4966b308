#pragma once
namespace crv::ui {

// Called on a thread each time its accept loop is about to wait for the user's next action:
// a lower layer that holds something only while the thread works (a database connection)
// lends it out here. One for the process; nullptr: none.
void setWaitHook(void (*hook)());

}  // namespace crv::ui
