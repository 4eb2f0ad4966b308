#pragma once
// The registry behind formatFormConfig and formatListConfig: every kind of saved format
// enters its form and its list here, from its folder's procedure table when the program
// starts, and the shared list and form find a kind's configuration by the kind's report
// text. The registry names no kind of its own: a new kind is its registration line.
//
//   const FormatRegistration<FormatFormConfig> orderForm{&orderListingForm};
//   const FormatFormConfig* c = FormatRegistry<FormatFormConfig>::find("Order Listing");
//
// Registration stores only the maker; the configurations are made at the first look-up
// (after start-up), so a maker may use kinds defined in other translation units.
#include <deque>
#include <mutex>
#include <string_view>
#include <vector>

namespace crv::ar {

template <class Config>
class FormatRegistry {
 public:
  using Maker = Config (*)();
  static void add(Maker make) {
    State& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    s.makers.push_back(make);
  }
  // The configuration of the kind whose report text this is (trailing blanks ignored);
  // null when no kind of that text registered one.
  static const Config* find(std::string_view report) {
    State& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    while (s.made.size() < s.makers.size()) s.made.push_back(s.makers[s.made.size()]());
    const std::string_view wanted = trimRight(report);
    for (const Config& c : s.made)
      if (c.kind && trimRight(c.kind->report) == wanted) return &c;
    return nullptr;
  }

 private:
  static std::string_view trimRight(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
  }
  struct State {
    std::mutex mutex;
    std::vector<Maker> makers;
    std::deque<Config> made;  // stable addresses: callers keep references
  };
  static State& state() {
    static State s;
    return s;
  }
};

// One registration, an object at namespace scope of a procedure table.
template <class Config>
struct FormatRegistration {
  explicit FormatRegistration(typename FormatRegistry<Config>::Maker make) { FormatRegistry<Config>::add(make); }
};

}  // namespace crv::ar
