#pragma once
// Nobody is there to answer any more: the user's page has gone while windows were open on
// this thread, so the windows are being closed and each gives up what it holds unsaved, as
// its Cancel would, without asking. The web driver sets it for the thread whose windows it
// closes; it stays set until the thread ends (or is cleared).
namespace crv::ui {

namespace detail {
inline thread_local bool unattendedThread = false;
}

inline bool unattended() { return detail::unattendedThread; }
inline void setUnattended(bool on) { detail::unattendedThread = on; }

}  // namespace crv::ui
