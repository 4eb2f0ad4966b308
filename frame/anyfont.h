#pragma once
// The user's window font. Each user picks one font for all the suite's windows; every
// window procedure owns one AnyFontClass and, unless the choice is switched off, applies it
// once right after its window opens:
//
//   AnyFontClass AnyFont;                       // with the procedure's other objects
//   w.open();
//   AnyFont.ApplyUserFont(w, crv::AnyFont);     // the user's choice; nothing when Disable is set
//
// Every control that used the window's font (lists also per column) takes the new one, one
// attribute at a time, so a control with a font of its own (a bold heading) keeps what is
// its own. Then every control is put back at its recorded place and size, list line
// heights and column widths are kept, the window may not grow taller than it was, and it
// stays where it was (a centred window stays centred).
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/str.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/anyfontglobals.h"

namespace crv::ui {
class Window;
}

namespace crv::ar {

// The user's choice as the data library keeps it (the AnyFont globals).
using AnyFontChoice = crv::AnyFontGroup;

class AnyFontClass {
 public:
  // A font's five parts.
  struct FontValues {
    std::string name;
    Long size = 0;
    Long color = -1;
    Long style = 0;
    Long charset = 0;
    bool operator==(const FontValues&) const = default;
  };
  // One column of a list as recorded.
  struct ColumnRecord {
    Long WIDTH = 0;
    Long GRP = 0;
    Long GRPWIDTH = 0;
  };
  // One control as recorded; control 0 is the window itself.
  struct ControlRecord {
    Long CTRL = 0;
    Long XPOS = 0, YPOS = 0, WIDTH = 0, HEIGHT = 0;
    Long LINEHEIGHT = 0;
    Long MINWIDTH = -1, MINHEIGHT = -1;  // the window's record only
    std::vector<ColumnRecord> COLWIDTH;   // lists and combo boxes
    Byte NORESIZE = 0;
    Byte NOFONTCHANGE = 0;
  };
  // A control that keeps its size or its font.
  struct ControlException {
    Long control = 0;
    Byte noResize = 0;
    Byte noFontChange = 0;
  };

  // The columns of a list or combo box that take the new font.
  static constexpr int MaxListColumns = 100;
  // The object's own event number; TakeEvent hands it to TakeUserEvent.
  static constexpr int PrivateEvent = 2127;

  AnyFontClass();
  virtual ~AnyFontClass();
  AnyFontClass(const AnyFontClass&) = delete;
  AnyFontClass& operator=(const AnyFontClass&) = delete;

  virtual void StringHook(std::string_view text);
  virtual void Enable();
  virtual void Disable();
  // Sets one control's font (0: the window's), parts of -1 or a blank name left as they are.
  virtual void SetControlFont(int control, const FontValues& font);
  // SetControlFont for every control of one kind (a crv::ui::CtlKind number).
  virtual void SetFontByType(int kind, const FontValues& font);
  // The entry point: after the window is open and before the user sees it. A blank name or
  // keepName 1 keeps the window's font name; a size, colour, style or character set of -1
  // keeps the window's own. `exceptions` may be null; `flag` is unused.
  virtual void ApplyFont(ui::Window& window, std::string_view fontName, Long keepName, Long size, Long color,
                         const std::vector<ControlException>* exceptions, Long flag, Long charset, Long style);
  // ApplyFont with the user's choice, as every window calls it; nothing when it is disabled.
  void ApplyUserFont(ui::Window& window, const AnyFontChoice& choice);
  virtual void Reposition();
  // True for the object's own event (PrivateEvent), which it hands to TakeUserEvent.
  virtual bool TakeEvent();
  virtual void TakeUserEvent();
  virtual void RefreshWindow();
  virtual void ResizeControl(ControlRecord& record);
  virtual void ResizeControls();
  virtual void AddControl(int control);
  virtual void SaveWindowMetrics();
  virtual void ApplyFontToControl(int control);
  virtual void ApplyFontToControls();
  virtual void ReservedHook();
  virtual void FreeControls();

  // Each part equal to the former font's becomes the new font's; parts of the control's own
  // stay.
  void MapOriginalFont(FontValues& font) const;

  bool disabled() const { return disabled_; }
  bool repositionPending() const { return repositionPending_; }
  const FontValues& formerFont() const { return former_; }
  const FontValues& newFont() const { return new_; }
  const std::vector<ControlRecord>& controls() const { return controls_; }

 protected:
  ui::Window* window_ = nullptr;
  FontValues former_;
  FontValues new_;
  bool disabled_ = false;
  bool repositionPending_ = false;
  double scaleX_ = 1.0;
  double scaleY_ = 1.0;
  // The window as recorded: client height in window units, place and size in pixels.
  Long clientHeight_ = 0;
  Long pixelX_ = 0, pixelY_ = 0, pixelWidth_ = 0, pixelHeight_ = 0;
  bool maximized_ = false;
  std::vector<ControlRecord> controls_;
  const std::vector<ControlException>* exceptions_ = nullptr;
};

}  // namespace crv::ar
