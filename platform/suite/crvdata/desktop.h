#pragma once
// The window library's desktop services.
//
// The desktop is the browser's page: the front end reports its size in pixels with
// ds_SetDesktopSize (one user per process, so the size is the process's); until it does,
// the desktop is 1024 x 768. Window positions are in dialog units, 1.5 pixels across and
// 1.625 down, as the front end draws them.
#include "platform/runtime/types.h"

namespace crv::ui {
class Window;
}

namespace crv {

struct DesktopSize {
  int width = 1024;   // pixels
  int height = 768;
};
void ds_SetDesktopSize(int widthPixels, int heightPixels);  // sizes below 1 restore the default
DesktopSize ds_DesktopSize();

// `ds_VisibleOnDesktop`: moves a window that would open partly off the visible desktop
// onto it, keeping its size; one larger than the desktop goes to the top-left corner.
// Centred and maximised windows are placed by the front end and left alone. Without an
// argument: this thread's top window (none open: nothing happens).
void ds_VisibleOnDesktop(ui::Window& window);
void ds_VisibleOnDesktop();

// `ds_GetHModule`: the calling module's handle, which the send-to request block carries.
// The module and its suite run in one program, so it is one number, never 0.
Long ds_GetHModule();

}  // namespace crv
