#pragma once
// FuzzyClass: the settings of the class library's approximate text matching. The module
// only sets it up (option 1 on, option 2 off) and ends it; nothing matches through it yet,
// so it keeps its options and nothing more.
#include <map>

namespace crv::abc {

class FuzzyClass {
 public:
  void Init() { options_.clear(); }
  void Kill() { options_.clear(); }
  void SetOption(int option, int value) { options_[option] = value; }
  // 0 for an option never set.
  int GetOption(int option) const {
    auto it = options_.find(option);
    return it == options_.end() ? 0 : it->second;
  }

 private:
  std::map<int, int> options_;
};

}  // namespace crv::abc
