#pragma once
// A transaction for a scope: what the procedures write with when several rows must be written
// together or not at all.
//
//   db::Transaction t({ARINVB, ARDETB});          // LOGOUT over the tables, 5 seconds' wait
//   if (!t) return fail(ERROR());                  // could not start: nothing was written
//   ... ADD / PUT / DELETE ...
//   if (!ok) return fail(ERROR());                 // leaving without commit() rolls back
//   if (!t.commit()) return fail(ERROR());         // a failed commit has rolled back too
//
// Every way out other than a successful commit() rolls back: an early return, an exception, a
// failed commit. The caller's error state survives the rollback, so ERROR() after a refused
// write still says why it was refused.
//
// Nesting: a scope opened while this thread is already in a transaction (a companion save
// inside a form's save, a helper called from a posting run) joins it instead of beginning a
// second one. Its commit() only says its part is done; leaving it without commit() dooms the
// enclosing transaction: that transaction's COMMIT then rolls everything back and fails, so a
// part that failed is never kept while the rest is. `joined()` tells the two cases apart.
#include <initializer_list>
#include <span>
#include <vector>

#include "platform/db/dictionary.h"

namespace crv::db {

class Transaction {
 public:
  explicit Transaction(std::initializer_list<File> files, int seconds = 5);
  explicit Transaction(std::span<const File> files, int seconds = 5);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // Begun (or joined); when false the error state says why and every write of the thread is
  // refused until the scope ends.
  bool ok() const { return state_ == State::Open; }
  explicit operator bool() const { return ok(); }
  bool joined() const { return joined_; }

  // Commits (a joined scope: marks its part done). False, with the error state, when the
  // transaction could not be committed: then nothing of it was kept.
  bool commit();
  // Gives up now rather than at the end of the scope (a joined scope dooms the enclosing one).
  void rollback();

 private:
  void begin(std::span<const File> files, int seconds);
  enum class State { Open, Failed, Done };
  State state_ = State::Failed;
  bool joined_ = false;
};

// True while this thread's transaction has been doomed by a part that gave up.
bool transactionDoomed();

}  // namespace crv::db
