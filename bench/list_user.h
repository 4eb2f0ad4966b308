#pragma once
// The user of a list window in a benchmark: a fixed plan of actions on the list, then Close.
// The window runs its own accept loop; this driver times how long the procedure takes from
// each action to asking for the next one, and notes the first row after each (so a run can
// tell that paging moved) and how many rows the list shows.
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/silent_driver.h"
#include "bench/timing.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/driver.h"
#include "platform/ui/window.h"

namespace crv::bench {

class ListUser : public SilentDriver {
 public:
  // `list` the list control, `column` the cell of the first row to note, `pageRows` where
  // the list's visible rows are kept as last seen.
  ListUser(std::vector<ui::UserAction> plan, std::string list, int column, int& pageRows)
      : plan_(std::move(plan)), list_(std::move(list)), column_(column), pageRows_(pageRows) {}

  ui::UserAction nextAction(ui::Window& top) override {
    const Clock::time_point now = Clock::now();
    if (step_ == 0) {
      openTime = now - started;
    } else if (step_ <= plan_.size()) {
      stepTimes.push_back(now - last_);
    }
    ui::Control& list = top[list_];
    if (list.rowCount() > 0) firstRows.push_back(list.cellText(1, column_));
    if (list.visibleRows() > 0) pageRows_ = list.visibleRows();
    ui::UserAction a;
    if (step_ < plan_.size()) {
      a = plan_[step_];
      a.feq = a.feq ? a.feq : list.feq();
    } else {
      a = ui::UserAction::press(top.feq("?Close"));
    }
    ++step_;
    last_ = Clock::now();
    return a;
  }

  // The step times in milliseconds added to `steps`; answers their sum.
  double stepTotal(std::vector<double>& steps) const {
    double total = 0;
    for (Clock::duration d : stepTimes) {
      steps.push_back(ms(d));
      total += ms(d);
    }
    return total;
  }

  Clock::time_point started;
  Clock::duration openTime{};
  std::vector<Clock::duration> stepTimes;
  std::vector<std::string> firstRows;

 private:
  std::vector<ui::UserAction> plan_;
  std::string list_;
  int column_;
  int& pageRows_;
  std::size_t step_ = 0;
  Clock::time_point last_;
};

// Runs the window `procedure` once with `user` at the screen; false when a message came up.
inline bool runWindow(const std::shared_ptr<ListUser>& user, void (*procedure)()) {
  ui::setDriver(user);
  GLOBALREQUEST = 0;
  user->started = Clock::now();
  procedure();
  ui::setDriver(nullptr);
  return user->unexpected == 0;
}

}  // namespace crv::bench
