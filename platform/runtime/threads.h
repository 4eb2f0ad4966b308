#pragma once
// Per-thread helpers of the runtime.
//
// The module starts no threads of its own, but the host may run several procedures at
// once, each on its own thread. Globals therefore come in two kinds, declared once in a
// header of the library that owns them:
//
//   Process-wide (one value shared by every thread, unguarded, as the procedures expect):
//       inline Str<255> ReportFilter;
//       inline Queue<TagEntry> TAGQUE;   inline TagEntry& TAG = TAGQUE.buffer();
//
//   Per thread (record buffers, Access::/Relate:: objects, GLOBALREQUEST, GLOBALRESPONSE,
//   VCRREQUEST, the error state): the same declaration with thread_local, so each thread
//   gets its own object on first use and loses it when the thread ends:
//       inline thread_local ArcustRecord ARC;
//       inline thread_local int GLOBALREQUEST = 0;
//
// A reference to a thread_local must itself be thread_local (or be taken inside the
// function that uses it); a process-wide reference bound once would point at the first
// thread's object for every thread.

#include <string>

namespace crv {

// The number of the calling thread: 1 for the first thread that asks, then 2, 3 … in the
// order threads first ask. A number is never reused. The host asks on its main thread
// before it starts any other, so the main thread is 1.
int THREAD();

// What the calling thread holds that no person may be kept waiting on: an open write
// transaction keeps every other user's save out until it ends, so it must never span a
// question or a window. The layer that can hold such a thing installs the question (once it
// has held one); the window layer asks it before it waits for the user and, in the test and
// debug builds, stops the program with the account (CRV_CHECK_HELD below). Empty: nothing.
using HeldForWork = std::string (*)();
void setHeldForWork(HeldForWork ask);
std::string heldForWork();

}  // namespace crv

// On in the debug and test builds (no NDEBUG), off in a release build: there a held write
// shows only as another user's refused save.
#ifndef NDEBUG
#define CRV_CHECK_HELD 1
#else
#define CRV_CHECK_HELD 0
#endif
