#pragma once
// The line form and the invoice-type choice belong to billing; the tests here put stand-ins
// in their place that do what a clerk would do there: add the line the test names, choose a
// trade invoice.
#include <deque>
#include <map>
#include <string>

#include "platform/abc/exports.h"

namespace entrytest {

struct LineToAdd {
  std::string item;
  std::string description;
  int amount = 0;
  bool taxable = true;
  bool relieve = false;  // takes the item from stock (location MAIN, area A1)
};

class LineStandIns {
 public:
  LineStandIns();
  static std::deque<LineToAdd>& queue();
  // The serial numbers the line form sells with a line, by the line's description.
  static std::map<std::string, std::string>& serials();

 private:
  crv::abc::StandInProcedure line_;
  crv::abc::StandInProcedure type_;
};

}  // namespace entrytest
