#pragma once
// The screen of a benchmark: nobody there. Every window waits for its timer, which ticks at
// once, so a report's progress window runs to its end; a message box is counted as
// unexpected and answered with its first button, dialogs are cancelled.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/driver.h"

namespace crv::bench {

class SilentDriver : public ui::UiDriver {
 public:
  ui::UserAction nextAction(ui::Window&) override { return ui::UserAction::simple(ui::UserAction::Kind::Timer); }
  int message(const ui::MessageRequest& box) override {
    std::fprintf(stderr, "unexpected message: %s\n", box.text.c_str());
    ++unexpected;
    return 1;
  }
  int popup(const ui::PopupRequest&) override { return 0; }
  std::optional<std::string> fileDialog(const ui::FileRequest&) override { return std::nullopt; }
  std::optional<ui::Color> colorDialog(std::string_view, ui::Color) override { return std::nullopt; }
  std::optional<ui::FontChoice> fontDialog(std::string_view, const ui::FontChoice&) override { return std::nullopt; }
  std::optional<std::string> printerDialog(std::string_view, std::string_view) override { return std::nullopt; }
  int unexpected = 0;
};

}  // namespace crv::bench
