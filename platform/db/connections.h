#pragma once
// How the threads of a process share database connections. A thread takes a connection the
// first time it touches a table (file.h): one another thread gave back, or else a new one. A
// thread gives its connection back when it ends, and when it lends it out while it waits for
// its user, so a session's windows, each on its own thread, share one connection and the
// statements compiled on it; a second is opened only while two threads work at once.
// closeConnection() closes the connections no thread holds as well: call it before fork()
// and when a session ends.
#include <chrono>
#include <functional>

namespace crv::db {

// Lends this thread's connection to the process's other threads; its files, buffers and
// places in walks stay, and its next operation takes a connection back. Inside a
// transaction nothing happens.
void releaseConnection();

// A thread that works on a connection only while the process's other threads leave it idle
// (the warm-up that goes on reading a session's pages after its user has signed in) holds
// one given back, never a new one, as a YieldingHold: a thread that then wants a connection
// and finds none idle asks the holder for it (`giveBack`, called on the asking thread, must
// make the holder's work on it end soon, and its thread then end the hold) and takes that one,
// with the pages it has read, instead of opening a new one that has read none. One hold at a
// time in a process.
class YieldingHold {
 public:
  // Makes a connection given back at least `quiet` ago this thread's and holds it; held()
  // is false where none was idle that long, another thread holds one, or this thread has a
  // connection already.
  YieldingHold(std::chrono::milliseconds quiet, std::function<void()> giveBack);
  // Gives the connection back (releaseConnection) and ends the hold.
  ~YieldingHold();
  YieldingHold(const YieldingHold&) = delete;
  YieldingHold& operator=(const YieldingHold&) = delete;
  bool held() const { return held_; }

 private:
  bool held_ = false;
};

}  // namespace crv::db
