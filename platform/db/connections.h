#pragma once
// How the threads of a process share database connections. A thread takes a connection the
// first time it touches a table (file.h): one another thread gave back, or else a new one. A
// thread gives its connection back when it ends, and when it lends it out while it waits for
// its user, so a session's windows, each on its own thread, share one connection and the
// statements compiled on it; a second is opened only while two threads work at once.
// closeConnection() closes the connections no thread holds as well: call it before fork()
// and when a session ends.
namespace crv::db {

// Lends this thread's connection to the process's other threads; its files, buffers and
// places in walks stay, and its next operation takes a connection back. Inside a
// transaction nothing happens.
void releaseConnection();

}  // namespace crv::db
