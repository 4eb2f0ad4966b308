#pragma once
// The web driver: the browser as the user of a session's windows.
//
// A session's worker runs its program under runUiSession(). Every thread of the program
// that opens windows (the first, and each one START begins) has its own WebDriver; they
// share the session's channel. A thread waiting for the browser takes its messages off the
// channel and hands each to the thread it is for: an action to the thread whose window it
// names, a dialog's answer to the thread that asked. The accept loop of a thread blocks in
// nextAction() until its top window's next action comes (or its timer is due: timers run
// on the driver's own clock, so they need nothing from the browser).
//
// Worker → browser (one JSON object per channel message, "type" first):
//   {"type":"open","window":W,"thread":T,"form":{…wire::window…}}   also to replace a window
//   {"type":"update","window":W,"changes":{…wire::changes…},"ready":true?,"done":S?,
//    "refused":{"control":F,"text":…}?}
//        after each action: what changed in each of the thread's windows, and every visible
//        list's page (a list's rows change in its queue without the window hearing of it);
//        controls unchanged since last sent are left out. "ready": the window waits for input.
//        "done": the "seq" of the last action this thread has carried out, so the browser
//        knows which of its user's moves the update already reflects. "refused": the entry
//        whose text was not taken, and why; the focus is back on it.
//   {"type":"close","window":W}
//   {"type":"message"|"popup"|"file"|"color"|"font"|"printer","dialog":D,"window":W,…}
//   {"type":"beep","sound":S}
//   {"type":"download","url":"/api/download/T/N","name":N,"size":B,"view":true?}
//        "view": a document handed to the user (showDocument): the browser shows it in a new
//        tab when it can (PDF, pictures), else downloads it
//   {"type":"link","url":"https://…"}        an address handed to the user: a new tab
//   {"type":"halt","code":C,"text":…}
// Image controls showing a file get "src":"/api/image/T/N", a copy in the session folder.
//
// Browser → worker:
//   {"window":W,"action":"type","control":12,"text":"…","key":9,"seq":S}   (wire::action's form;
//        "seq" numbers the browser's messages in the order sent; "append":true: the text was
//        typed after the field's last text went and before the program's answer came, and goes
//        after whatever the program made of that text, as keys typed ahead do)
//   {"window":W,"action":"caret","control":12,"caret":[A,B],"seq":S}   where the user left the
//        caret in an entry or text box (A 1-based, B the selection's last character or 0), sent
//        when the field is left or before an action elsewhere in the window; kept for the
//        field (platform/ui/caret.h), no action follows
//   {"dialog":D,"answer":N} | {"dialog":D,"cancel":true}
//   {"dialog":D,"files":["F/N",…]} | {"dialog":D,"folder":"F"} | {"dialog":D,"newFolder":true}
//   {"dialog":D,"name":"report.pdf"}        a save dialog's file name
//   {"dialog":D,"color":N} | {"dialog":D,"font":{"name","size","color","style"}} |
//   {"dialog":D,"printer":"…"}
//   {"resync":true}                          a (re)loaded page: everything is sent again
//   {"close":true}                           (from the server) sign-out: each window is asked
//                                            to close, as when the program ends
// Files named by the browser ("F/N": what POST /api/upload answered) are only ever looked
// up inside the session's upload area; anything else is refused.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/driver.h"
#include "platform/web/channel.h"
#include "platform/web/worker.h"

namespace crv::web {

struct WebDriverOptions {
  // The session's folder (upload/, download/, image/), as the server made it. Empty: the
  // session makes a private one of its own and removes it at the end.
  std::filesystem::path session_folder;
  // Largest image file an image control may show.
  std::uintmax_t max_image_bytes = std::uintmax_t{32} << 20;
};

// The folder the server made for this user's session (UserInfo::details["session_folder"]).
std::filesystem::path sessionFolder(const UserInfo& user);

class WebSession;

class WebDriver final : public crv::ui::UiDriver {
 public:
  explicit WebDriver(std::shared_ptr<WebSession> session);
  ~WebDriver() override;

  crv::ui::UserAction nextAction(crv::ui::Window& top) override;
  int message(const crv::ui::MessageRequest& box) override;
  int popup(const crv::ui::PopupRequest& menu) override;
  std::optional<std::string> fileDialog(const crv::ui::FileRequest& request) override;
  std::optional<crv::ui::Color> colorDialog(std::string_view title, crv::ui::Color current) override;
  std::optional<crv::ui::FontChoice> fontDialog(std::string_view title, const crv::ui::FontChoice& current) override;
  std::optional<std::string> printerDialog(std::string_view title, std::string_view current) override;
  void beep(int sound) override;
  void halt(int code, std::string_view text) override;
  void opened(crv::ui::Window& w) override;
  void closed(crv::ui::Window& w) override;
  void refused(crv::ui::Window& w, const crv::ui::UserAction& a, std::string_view why) override;
  void entryRefused(crv::ui::Window& w, int feq, std::string_view why) override;
  bool showDocument(const std::string& document) override;
  void wake() override;
  std::shared_ptr<crv::ui::UiDriver> forNewThread() override;

  struct State;

 private:
  std::shared_ptr<WebSession> session_;
  std::unique_ptr<State> st_;
};

// Runs program on this thread with a WebDriver over the channel (threads it STARTs get
// theirs), until it returns, HALT ends it or the browser's side of the channel goes. When
// the program returns, windows still open on other threads are asked to close, then those
// threads are waited for. Answers 0: the session ended cleanly (the browser has been told
// of a HALT's text); exceptions other than HALT's pass through.
int runUiSession(SessionChannel& channel, std::function<void()> program);
int runUiSession(SessionChannel& channel, std::function<void()> program, WebDriverOptions options);

}  // namespace crv::web
