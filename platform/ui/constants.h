#pragma once
// The names window procedures use for events, keys, properties, buttons, icons, sounds,
// fonts and colours. Procedures write them as EVENT::Accepted, KEY::F2, PROP::Text,
// BUTTON::Yes, ICON::Exclamation, SOUND::SystemExclamation, FONT::Bold, COLOR::BtnFace.
#include <cstdint>
#include <string>
#include <string_view>

namespace crv::ui {

// ---- events -----------------------------------------------------------------------------

// EVENT() is the event the accept loop just handed to the procedure:
//   switch (EVENT()) { case EVENT::Accepted: ... }
// Field events (below 0x100) come with FIELD() = the control; window events (0x200 and
// above) with FIELD() = 0; numbers from EVENT::User (0x400) on are the procedures' own.
struct EVENT {
  // Field events.
  static constexpr int Accepted = 0x01;      // a control was completed: typed and left, pressed, ticked
  static constexpr int NewSelection = 0x02;  // a list, drop list, sheet or spin moved to another item
  static constexpr int ScrollUp = 0x03;      // list: up past the first visible row
  static constexpr int ScrollDown = 0x04;    // list: down past the last visible row
  static constexpr int PageUp = 0x05;
  static constexpr int PageDown = 0x06;
  static constexpr int ScrollTop = 0x07;
  static constexpr int ScrollBottom = 0x08;
  static constexpr int Locate = 0x09;        // a character typed into a list (KEYCHAR())
  static constexpr int MouseDown = 0x0A;
  static constexpr int MouseUp = 0x0B;
  static constexpr int MouseIn = 0x0C;
  static constexpr int MouseOut = 0x0D;
  static constexpr int MouseMove = 0x0E;
  static constexpr int AlertKey = 0x10;      // an alerted key was pressed
  static constexpr int PreAlertKey = 0x11;   // before AlertKey; w.cycle() lets the key act as usual too
  static constexpr int Dragging = 0x12;
  static constexpr int Drag = 0x13;          // to the control a drag started from (DRAGID())
  static constexpr int Drop = 0x14;          // to the control dropped on (DROPID())
  static constexpr int ScrollDrag = 0x15;    // list thumb moved (PROP::VScrollPos 0..100)
  static constexpr int TabChanging = 0x16;   // to a sheet before another tab shows; w.cycle() refuses
  static constexpr int Selected = 0x17;      // a control got the focus
  static constexpr int Rejected = 0x18;      // typed text is not a value of the picture (REJECTCODE())
  static constexpr int HeaderPressed = 0x19; // a list header cell was clicked (PROP::MouseDownField)
  static constexpr int ColumnResize = 0x1A;  // the user dragged a column divider
  // Window events.
  static constexpr int CloseWindow = 0x201;  // the window is asked to close; w.cycle() keeps it open
  static constexpr int CloseDown = 0x202;    // the program is shutting down
  static constexpr int OpenWindow = 0x203;
  static constexpr int LoseFocus = 0x204;
  static constexpr int GainFocus = 0x205;
  static constexpr int Suspend = 0x206;
  static constexpr int Resume = 0x207;
  static constexpr int Timer = 0x208;
  static constexpr int Sized = 0x209;
  static constexpr int Moved = 0x20A;
  static constexpr int Iconize = 0x20B;
  static constexpr int Iconized = 0x20C;
  static constexpr int Maximize = 0x20D;
  static constexpr int Maximized = 0x20E;
  static constexpr int Restore = 0x20F;
  static constexpr int Restored = 0x210;
  static constexpr int Completed = 0x211;    // SELECT() validated every field without refusal
  static constexpr int User = 0x400;         // first number of the procedures' own events

  // The current event of this thread (0 outside an event).
  operator int() const;  // NOLINT: reads as the runtime's EVENT()
  // "Accepted", "Timer", "User+3" …
  static std::string name(int event);
  static bool isFieldEvent(int event) { return event > 0 && event < 0x100; }
};

// ---- keys -------------------------------------------------------------------------------

// Key codes: a base key plus the modifier bits Shift (0x100), Ctrl (0x200), Alt (0x400).
// KEY::Ctrl + KEY::Apostrophe is 734; a Shift+click is 257, a Ctrl+click 513.
namespace KEY {
inline constexpr int None = 0;
inline constexpr int MouseLeft = 0x01;
inline constexpr int MouseRight = 0x02;
inline constexpr int MouseCenter = 0x04;
inline constexpr int MouseLeft2 = 0x05;   // double-click
inline constexpr int MouseRight2 = 0x06;
inline constexpr int Backspace = 0x08;
inline constexpr int Tab = 0x09;
inline constexpr int Enter = 0x0D;
inline constexpr int Pause = 0x13;
inline constexpr int Esc = 0x1B;
inline constexpr int Space = 0x20;
inline constexpr int PgUp = 0x21;
inline constexpr int PgDn = 0x22;
inline constexpr int End = 0x23;
inline constexpr int Home = 0x24;
inline constexpr int Left = 0x25;
inline constexpr int Up = 0x26;
inline constexpr int Right = 0x27;
inline constexpr int Down = 0x28;
inline constexpr int Insert = 0x2D;
inline constexpr int Delete = 0x2E;
inline constexpr int F1 = 0x70, F2 = 0x71, F3 = 0x72, F4 = 0x73, F5 = 0x74, F6 = 0x75;
inline constexpr int F7 = 0x76, F8 = 0x77, F9 = 0x78, F10 = 0x79, F11 = 0x7A, F12 = 0x7B;
inline constexpr int Apostrophe = 0xDE;
inline constexpr int Shift = 0x100;
inline constexpr int Ctrl = 0x200;
inline constexpr int Alt = 0x400;
inline constexpr int ModifierMask = 0x700;
// 'A'..'Z' and '0'..'9' are their character codes.
constexpr int letter(char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
constexpr int base(int key) { return key & 0xFF; }
constexpr int modifiers(int key) { return key & ModifierMask; }
constexpr bool isMouse(int key) {
  const int b = base(key);
  return b == MouseLeft || b == MouseRight || b == MouseCenter || b == MouseLeft2 || b == MouseRight2;
}
// "Ctrl+F2", "Shift+MouseLeft", "Enter".
std::string name(int key);
}  // namespace KEY

// ---- controls ---------------------------------------------------------------------------

// Control kinds. The numbers of the kinds the procedures test (entry 8, button 9, check
// 12, list 14, combo 15, spin 16, text 17, menu 19, item 20, radio 21, menu bar 22, drop
// list 33, drop combo 34, toolbar 128) are the ones they expect from PROP::Type.
enum class CtlKind : int {
  Window = 0,
  String = 1,
  Image = 3,
  Region = 4,
  Line = 5,
  Box = 6,
  Ellipse = 7,
  Entry = 8,
  Button = 9,
  Prompt = 10,
  Option = 11,
  Check = 12,
  Group = 13,
  List = 14,
  Combo = 15,
  Spin = 16,
  Text = 17,
  Menu = 19,
  Item = 20,
  Radio = 21,
  MenuBar = 22,
  Sheet = 23,
  Tab = 24,
  Panel = 25,
  Progress = 26,
  DropList = 33,
  DropCombo = 34,
  Toolbar = 128,
};
std::string_view kindName(CtlKind k);

enum class Align : std::uint8_t { Left, Right, Center, Decimal };

// ---- properties -------------------------------------------------------------------------

// Properties of a window (w.prop(PROP::Timer)) and of its controls
// (w["?Insert"].prop(PROP::Disable)). Values are crv::Value: numbers, texts, 0/1 flags.
enum class PROP : int {
  // identity (read-only)
  Type = 1, Feq, Id, Parent, Visible, Enabled,
  // text and look
  Text, Hide, Disable, ReadOnly, Tip, Msg, Icon, Picture,
  FontName, FontSize, FontColor, FontStyle, FontCharset,
  Color, FillColor, SelectedColor, SelectedFillColor,
  Xpos, Ypos, Width, Height, Pixels,
  // entry attributes
  Upr, Cap, Password, Req, Imm, Skip, Default, Right, Center, Touched, ScreenText, MaxChars, AutoTab,
  // values
  TrueValue, FalseValue, Value, Choice, ChoiceFeq, Selected, From, Items, LineHeight,
  RangeLow, RangeHigh, Progress, Step, VScrollPos, MouseDownRow, MouseDownField, MouseDownZone,
  DragId, DropId,
  // sheets, images, boxes
  Wizard, NoSheet, Spread, Stretch, Centered, Tiled, Boxed, Round, LineWidth,
  // a combo's or drop list's list shown open (a Down key on it opens it; a choice closes it)
  Dropped,
  // window
  Caption = Text, Timer = 200, Modal, Mdi, Resize, Maximize, Iconize, System, Status,
  StatusText, MinWidth, MinHeight, MaxWidth, MaxHeight, AcceptAll, ClientWidth, ClientHeight,
  Layout, Alrt,
};
// "Text", "Disable" … for reports and the web driver.
std::string_view propName(PROP p);

// Column properties of a list: w["?Browse:1"].column(2).width or
// list.prop(PROPLIST::Width, 2). Columns are numbered from 1.
enum class PROPLIST : int {
  Exists = 1, Header, Width, Picture, Align, HeaderAlign, Resize, Icon, Color, CellStyle,
  Group, GroupHeader, GroupWidth, FieldNo, Field, Offset, Hidden,
  FontName, FontSize, FontColor, FontStyle, FontCharset,
};

// List mouse-down zones (PROP::MouseDownZone).
namespace LISTZONE {
inline constexpr int Field = 0;   // a data cell
inline constexpr int Right = 1;   // the divider at a column's right edge (header or rows)
inline constexpr int Header = 2;  // a header cell
inline constexpr int Nowhere = 3; // below the last row
}  // namespace LISTZONE

// ---- dialogs ------------------------------------------------------------------------------

// Standard message-box buttons; add them for a set (BUTTON::Yes + BUTTON::No). MESSAGE with
// a standard set answers the BUTTON value of the button chosen.
namespace BUTTON {
inline constexpr int OK = 1;
inline constexpr int Yes = 2;
inline constexpr int No = 4;
inline constexpr int Abort = 8;
inline constexpr int Retry = 16;
inline constexpr int Ignore = 32;
inline constexpr int Cancel = 64;
inline constexpr int Help = 128;
// "&OK", "&Yes" … as the box labels them.
std::string_view label(int button);
}  // namespace BUTTON

// Built-in icons, for message boxes, buttons, images and windows; anything else names an
// icon file ("Ar.ico").
namespace ICON {
inline constexpr std::string_view None = "";
inline constexpr std::string_view Exclamation = "~Exclamation";
inline constexpr std::string_view Question = "~Question";
inline constexpr std::string_view Information = "~Information";
inline constexpr std::string_view Asterisk = "~Asterisk";
inline constexpr std::string_view Hand = "~Hand";
inline constexpr std::string_view Application = "~Application";
inline constexpr std::string_view Save = "~Save";
inline constexpr std::string_view Print = "~Print";
inline constexpr std::string_view Open = "~Open";
inline constexpr std::string_view New = "~New";
inline constexpr std::string_view Help = "~Help";
inline constexpr std::string_view Cut = "~Cut";
inline constexpr std::string_view Copy = "~Copy";
inline constexpr std::string_view Paste = "~Paste";
inline constexpr std::string_view Tick = "~Tick";
inline constexpr std::string_view Cross = "~Cross";
}  // namespace ICON

// Sounds for BEEP().
namespace SOUND {
inline constexpr int Default = 0;
inline constexpr int SystemAsterisk = 0x40;
inline constexpr int SystemExclamation = 0x30;
inline constexpr int SystemHand = 0x10;
inline constexpr int SystemQuestion = 0x20;
inline constexpr int SystemDefault = 0x01;
}  // namespace SOUND

// FILEDIALOG flags.
namespace FILEDLG {
inline constexpr int Open = 0;
inline constexpr int Save = 1;
inline constexpr int Directory = 2;   // choose a folder
inline constexpr int Multi = 4;       // several files: the answer is "folder|name|name"
inline constexpr int KeepDir = 8;
inline constexpr int NoError = 16;
inline constexpr int LongName = 32;
inline constexpr int AddExtension = 64;
}  // namespace FILEDLG

// Font styles: a weight (400 regular, 700 bold) plus these bits.
namespace FONT {
inline constexpr int Thin = 100;
inline constexpr int Regular = 400;
inline constexpr int Bold = 700;
inline constexpr int Weight = 0xFFF;
inline constexpr int Italic = 0x1000;
inline constexpr int Underline = 0x2000;
inline constexpr int Strikeout = 0x4000;
}  // namespace FONT

// Colours are 0xBBGGRR numbers; -1 is "the default"; negative values with the top bit set
// name the system's colours, which the front end draws in its own theme.
using Color = std::int32_t;
constexpr Color RGB(int r, int g, int b) { return static_cast<Color>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16)); }
namespace COLOR {
inline constexpr Color None = -1;
inline constexpr Color Black = RGB(0, 0, 0);
inline constexpr Color White = RGB(255, 255, 255);
inline constexpr Color Red = RGB(255, 0, 0);
inline constexpr Color Green = RGB(0, 128, 0);
inline constexpr Color Lime = RGB(0, 255, 0);
inline constexpr Color Blue = RGB(0, 0, 255);
inline constexpr Color Navy = RGB(0, 0, 128);
inline constexpr Color Yellow = RGB(255, 255, 0);
inline constexpr Color Gray = RGB(128, 128, 128);
inline constexpr Color Silver = RGB(192, 192, 192);
inline constexpr Color Maroon = RGB(128, 0, 0);
constexpr Color system(int index) { return static_cast<Color>(0x80000000u | static_cast<unsigned>(index)); }
inline constexpr Color Scrollbar = system(0);
inline constexpr Color Background = system(1);
inline constexpr Color Window = system(5);
inline constexpr Color WindowText = system(8);
inline constexpr Color Highlight = system(13);
inline constexpr Color HighlightText = system(14);
inline constexpr Color BtnFace = system(15);
inline constexpr Color BtnShadow = system(16);
inline constexpr Color GrayText = system(17);
inline constexpr Color BtnText = system(18);
inline constexpr Color InfoBackground = system(24);
constexpr bool isSystem(Color c) { return c < -1; }
constexpr int systemIndex(Color c) { return static_cast<int>(static_cast<std::uint32_t>(c) & 0xFF); }
}  // namespace COLOR

}  // namespace crv::ui
