#include "platform/web/webdriver.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "platform/runtime/decimal.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/runtime/threads.h"
#include "platform/ui/caret.h"
#include "platform/ui/ui.h"
#include "platform/ui/unattended.h"
#include "platform/web/server.h"

namespace crv::web {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;
using namespace crv::ui;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The browser's end of a session channel: what the worker sent, in order, and actions back.
class Browser {
 public:
  explicit Browser(int fd) : ch_(fd) {}

  // The next message of this type; earlier ones of other types are kept in `seen`.
  json next(const std::string& type) {
    for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
      auto m = ch_.receive(100ms);
      if (!m) {
        if (ch_.closed()) break;
        continue;
      }
      seen.push_back(*m);
      if (m->value("type", "") == type) return *m;
    }
    ADD_FAILURE() << "no \"" << type << "\" message came; last: " << (seen.empty() ? json() : seen.back()).dump();
    return json::object();
  }
  // An update of window w that finds it waiting for input again.
  json ready(int w) {
    for (;;) {
      json m = next("update");
      if (m.empty() || (m["window"] == w && m.value("ready", false))) return m;
    }
  }
  void send(const json& m) { ASSERT_TRUE(ch_.send(m)); }
  void act(int window, json action) {
    action["window"] = window;
    send(action);
  }
  void close() { ::shutdown(ch_.fd(), SHUT_RDWR); }
  // What came before the next report that the driver is done, and the report's number.
  std::pair<std::vector<json>, long long> untilDone() {
    const std::size_t from = seen.size();
    json done = next("");
    return {std::vector<json>(seen.begin() + static_cast<long>(from), seen.end() - 1), done.value("idle", -1LL)};
  }

  std::vector<json> seen;

 private:
  SessionChannel ch_;
};

// The feq of a control in an "open" message.
int feqOf(const json& open, const std::string& id) {
  for (const auto& c : open["form"]["controls"])
    if (c["id"] == id) return c["feq"];
  ADD_FAILURE() << "no control " << id;
  return 0;
}

// A control as an update sent it, or null.
json changed(const json& update, int feq) {
  for (const auto& c : update["changes"].value("controls", json::array()))
    if (c["feq"] == feq) return c;
  return nullptr;
}

// One worker session over a socket pair, the program on its own thread.
class DriverTest : public ::testing::Test {
 protected:
  void start(std::function<void()> program) {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    worker_fd = sv[0];
    browser = std::make_unique<Browser>(sv[1]);
    char tmpl[] = "/tmp/crv-webdrv-XXXXXX";
    folder = ::mkdtemp(tmpl);
    WebDriverOptions options;
    options.session_folder = folder;
    thread = std::thread([this, program = std::move(program), options] {
      SessionChannel channel(worker_fd);
      try {
        result = runUiSession(channel, program, options);
      } catch (const std::exception& e) {
        failure = e.what();
      }
      done = true;
    });
  }
  // Waits for the program to end and gives its result.
  int finish() {
    if (thread.joinable()) thread.join();
    EXPECT_EQ(failure, "");
    return result;
  }
  ~DriverTest() override {
    if (browser) browser->close();
    if (thread.joinable()) thread.join();
    std::error_code ec;
    if (!folder.empty()) fs::remove_all(folder, ec);
  }

  int worker_fd = -1;
  std::unique_ptr<Browser> browser;
  fs::path folder;
  std::thread thread;
  std::atomic<bool> done{false};
  int result = -1;
  std::string failure;
};

// A name entry, an OK button and a question with buttons of its own; "Later" keeps the
// window open.
void greeting(int& answer, std::string& name_out) {
  Str<20> name;
  Window w("GREET", "Greeting");
  w.at(0, 0, 200, 100);
  w.prompt("?Name:Prompt", "&Name:").at(4, 4);
  w.entry("?Name", name, "@s20").at(40, 4, 80, 10).upr();
  w.button("?OK", "&OK").at(4, 30, 40, 14).def();
  w.open();
  while (w.accept()) {
    if (EVENT() == EVENT::Accepted && ACCEPTED() == w.feq("?OK")) {
      answer = MESSAGE("Hello " + name.clip() + "|Carry on?", "Greeting", ICON::Question, "&Yes|&No|&Later", 2);
      name_out = name.clip();
      if (answer != 3) break;
    }
  }
}

TEST_F(DriverTest, AWindowOpensTakesTypedTextAndAButtonPressAndAsksByNumber) {
  int answer = 0;
  std::string name;
  start([&] { greeting(answer, name); });

  json open = browser->next("open");
  EXPECT_EQ(open["form"]["caption"], "Greeting");
  EXPECT_TRUE(open.value("ready", false));
  const int w = open["window"];
  const int entry = feqOf(open, "?Name"), ok = feqOf(open, "?OK");

  browser->act(w, {{"action", "type"}, {"control", entry}, {"text", "ann lee"}, {"key", KEY::Tab}});
  json update = browser->ready(w);
  ASSERT_TRUE(changed(update, entry).is_object()) << update.dump();
  EXPECT_EQ(changed(update, entry)["contents"], "ANN LEE");
  EXPECT_EQ(update["changes"]["focus"], ok);

  // The box answers by button number; one out of range is the default (here "&No").
  struct Case {
    int sent;
    int got;
  };
  for (const Case c : {Case{3, 3}, Case{9, 2}}) {
    browser->act(w, {{"action", "press"}, {"control", ok}});
    json box = browser->next("message");
    EXPECT_EQ(box["window"], w);
    EXPECT_EQ(box["box"]["caption"], "Greeting");
    EXPECT_EQ(box["box"]["lines"], json::array({"Hello ANN LEE", "Carry on?"}));
    EXPECT_EQ(box["box"]["buttons"], json::array({"&Yes", "&No", "&Later"}));
    EXPECT_EQ(box["box"]["default"], 2);
    // A stale click meanwhile is not taken as the answer or as an action.
    browser->act(w, {{"action", "press"}, {"control", ok}});
    browser->send({{"dialog", box["dialog"]}, {"answer", c.sent}});
    if (c.got == 3) browser->ready(w);
  }
  EXPECT_EQ(browser->next("close")["window"], w);
  EXPECT_EQ(finish(), 0);
  EXPECT_EQ(answer, 2);
  EXPECT_EQ(name, "ANN LEE");
}

// A scan field the program clears after each code it takes: the browser still shows the code
// it sent, so each update says the field is empty again, though the program had it empty
// before as well; so does a number the program writes back as it was before the user typed.
TEST_F(DriverTest, TextTheProgramPutsBackAsItWasIsSentAgainOverWhatTheBrowserTyped) {
  std::vector<std::string> scanned;
  start([&] {
    Str<30> code;
    Dec<9, 2> amount;
    Window w("SCAN", "Scan");
    w.at(0, 0, 200, 100);
    w.entry("?Code", code, "@s30").at(4, 4, 120, 10);
    w.entry("?Amount", amount, "@n10.2").at(4, 18, 60, 10);
    w.button("?Done", "&Done").at(4, 30, 40, 14);
    w.open();
    while (w.accept()) {
      if (EVENT() == EVENT::Accepted && ACCEPTED() == w.feq("?Code")) {
        scanned.push_back(code.clip());
        code = "";
        DISPLAY("?Code");
      }
      if (EVENT() == EVENT::Accepted && ACCEPTED() == w.feq("?Done")) break;
    }
  });
  json open = browser->next("open");
  const int w = open["window"];
  const int entry = feqOf(open, "?Code"), amount = feqOf(open, "?Amount"), done = feqOf(open, "?Done");
  for (const char* code : {"PAINT-INT", "PLY-34"}) {
    SCOPED_TRACE(code);
    browser->act(w, {{"action", "type"}, {"control", entry}, {"text", code}, {"key", KEY::Enter}});
    json update = browser->ready(w);
    ASSERT_TRUE(changed(update, entry).is_object()) << update.dump();
    EXPECT_EQ(changed(update, entry)["contents"], "");
  }
  // A scanner faster than the answers: the second code was typed ahead into the field still
  // showing the first, and goes after what the program left there (nothing).
  browser->act(w, {{"action", "type"}, {"control", entry}, {"text", "LUMBER-2X4"}, {"key", KEY::Enter}});
  browser->act(w, {{"action", "type"}, {"control", entry}, {"text", "2*PLY-34"}, {"append", true}, {"key", KEY::Enter}});
  browser->ready(w);
  EXPECT_EQ(changed(browser->ready(w), entry)["contents"], "");
  browser->act(w, {{"action", "type"}, {"control", amount}, {"text", "0"}, {"key", KEY::Tab}});
  json update = browser->ready(w);
  ASSERT_TRUE(changed(update, amount).is_object()) << update.dump();
  EXPECT_EQ(changed(update, amount)["contents"], "0.00");
  browser->act(w, {{"action", "press"}, {"control", done}});
  EXPECT_EQ(browser->next("close")["window"], w);
  EXPECT_EQ(finish(), 0);
  EXPECT_EQ(scanned, (std::vector<std::string>{"PAINT-INT", "PLY-34", "LUMBER-2X4", "2*PLY-34"}));
}

// The server hears when a numbered action has been carried out and the driver waits again:
// after the action's update, when a question it asks waits for its answer, and at once for
// an action no window takes.
TEST_F(DriverTest, ANumberedActionIsReportedDoneOnceCarriedOut) {
  int answer = 0;
  std::string name;
  start([&] { greeting(answer, name); });
  json open = browser->next("open");
  const int w = open["window"];
  const int entry = feqOf(open, "?Name"), ok = feqOf(open, "?OK");

  browser->act(w, {{"action", "type"}, {"control", entry}, {"text", "ann"}, {"key", KEY::Tab}, {"seq", 5}});
  auto [before, done] = browser->untilDone();
  EXPECT_EQ(done, 5);
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before[0]["type"], "update");
  EXPECT_EQ(before[0]["done"], 5);
  EXPECT_TRUE(before[0].value("ready", false));
  EXPECT_EQ(changed(before[0], entry)["contents"], "ANN");

  browser->act(w, {{"action", "press"}, {"control", ok}, {"seq", 6}});
  std::tie(before, done) = browser->untilDone();
  EXPECT_EQ(done, 6);
  ASSERT_FALSE(before.empty());
  const json box = before.back();
  EXPECT_EQ(box["type"], "message");

  browser->act(w + 100, {{"action", "press"}, {"control", ok}, {"seq", 7}});
  std::tie(before, done) = browser->untilDone();
  EXPECT_EQ(done, 7);
  EXPECT_TRUE(before.empty());

  browser->send({{"dialog", box["dialog"]}, {"answer", 2}, {"seq", 8}});
  EXPECT_EQ(browser->next("close")["window"], w);
  EXPECT_EQ(finish(), 0);
  EXPECT_EQ(name, "ANN");
}

// Where the user left the caret comes as a report of its own: kept for the field, answered
// as done with nothing redrawn, and there for the program at its next action. A report that
// cannot be read, or names no field with a caret, keeps nothing.
TEST_F(DriverTest, TheCaretReportedForAFieldIsKeptForItAndRedrawsNothing) {
  std::vector<Caret> carets;
  start([&] {
    Str<20> name;
    Window w("CARET", "Caret");
    w.at(0, 0, 200, 100);
    w.entry("?Name", name, "@s20").at(4, 4, 80, 10);
    w.button("?Put", "&Put").at(4, 30, 40, 14);
    w.open();
    while (w.accept()) {
      if (EVENT() != EVENT::Accepted || ACCEPTED() != w.feq("?Put")) continue;
      carets.push_back(caretOf(w, w.feq("?Name")));
      if (carets.size() == 2) break;
    }
  });
  json open = browser->next("open");
  const int w = open["window"];
  const int entry = feqOf(open, "?Name"), put = feqOf(open, "?Put");
  browser->act(w, {{"action", "type"}, {"control", entry}, {"text", "abcdef"}, {"key", 0}, {"seq", 5}});
  EXPECT_EQ(browser->untilDone().second, 5);
  long long seq = 6;
  for (const json& report : {json{{"caret", {3, 4}}}, json{{"caret", "x"}}, json{{"caret", {1}}}, json{{"caret", {1.5, 0}}},
                             json{{"control", put}, {"caret", {2, 0}}}, json{{"control", "?Name"}, {"caret", {2, 0}}}}) {
    json a = {{"action", "caret"}, {"control", entry}, {"seq", seq}};
    a.update(report);
    browser->act(w, a);
    const auto [between, done] = browser->untilDone();
    EXPECT_EQ(done, seq) << a.dump();
    EXPECT_TRUE(between.empty()) << "nothing is redrawn for " << a.dump();
    ++seq;
  }
  browser->act(w, {{"action", "press"}, {"control", put}});
  browser->ready(w);
  browser->act(w, {{"action", "caret"}, {"control", entry}, {"caret", {3, 4}}});
  browser->act(w, {{"action", "press"}, {"control", put}});
  EXPECT_EQ(browser->next("close")["window"], w);
  EXPECT_EQ(finish(), 0);
  ASSERT_EQ(carets.size(), 2u);
  EXPECT_EQ(carets[0].selStart, 3);
  EXPECT_EQ(carets[0].selEnd, 4);
  EXPECT_NE(carets[0].report, 0u);
  // The same place reported again is news: the user put the caret there once more.
  EXPECT_EQ(carets[1].selStart, 3);
  EXPECT_GT(carets[1].report, carets[0].report);
}

// Flags of the wrong type ({"resync":1}, {"close":"yes"}, {"cancel":[]}) are no flags: the
// driver's reader goes on, where it used to end the worker.
TEST_F(DriverTest, FlagsThatAreNotTrueOrFalseAreNoFlags) {
  int answer = 0;
  std::string name;
  start([&] { greeting(answer, name); });
  json open = browser->next("open");
  const int w = open["window"];
  browser->send({{"resync", 1}});
  browser->send({{"close", "yes"}});
  browser->act(w, {{"action", "type"}, {"control", feqOf(open, "?Name")}, {"text", "bo"}, {"resync", "x"}});
  browser->ready(w);
  browser->act(w, {{"action", "press"}, {"control", feqOf(open, "?OK")}});
  json box = browser->next("message");
  browser->send({{"dialog", box["dialog"]}, {"cancel", json::array()}, {"answer", 1}});
  EXPECT_EQ(browser->next("close")["window"], w);
  EXPECT_EQ(finish(), 0);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(name, "BO");
}

TEST_F(DriverTest, AReloadedPageGetsEveryWindowAgainAndRefusedActionsResendTheTruth) {
  start([] {
    Str<10> a;
    Window w("ONE", "One");
    w.entry("?A", a, "@s10").at(4, 4, 40, 10);
    w.button("?Gone", "Gone").at(4, 20, 40, 14).hide();
    w.button("?Close", "Close").at(50, 20, 40, 14);
    w.open();
    while (w.accept())
      if (EVENT() == EVENT::Accepted && ACCEPTED() == w.feq("?Close")) break;
  });
  json open = browser->next("open");
  const int w = open["window"];
  browser->send({{"resync", true}});
  json again = browser->next("open");
  EXPECT_EQ(again["window"], w);
  EXPECT_EQ(again["form"]["controls"], open["form"]["controls"]);

  // A hidden button, an unknown control, nonsense: the window is sent whole again.
  for (json bad : {json{{"action", "press"}, {"control", feqOf(open, "?Gone")}},
                   json{{"action", "press"}, {"control", 999}}, json{{"action", "fly"}}}) {
    browser->act(w, bad);
    EXPECT_EQ(browser->next("open")["window"], w) << bad.dump();
  }
  browser->act(w, {{"action", "press"}, {"control", feqOf(open, "?Close")}});
  browser->next("close");
  EXPECT_EQ(finish(), 0);
}

struct Row {
  Long n = 0;
  Str<20> text;
};

// An imm() list of 1000 numbers holding one page of 10 in its queue.
void pagedList(std::vector<int>& events) {
  Queue<Row> page;
  QueueSource<Row> src(page);
  src.field(&Row::n).field(&Row::text);
  int first = 1;
  const int total = 1000, size = 10;
  auto load = [&] {
    first = std::clamp(first, 1, total - size + 1);
    FREE(page);
    for (int i = first; i < first + size; ++i) {
      page.buffer().n = i;
      page.buffer().text = "Row " + std::to_string(i);
      ADD(page);
    }
    src.setMore(first > 1, first + size - 1 < total);
  };
  Window w("PAGED", "Numbers");
  w.list("?List").at(4, 4, 150, 100).from(src).imm().columns({Col("No", 30).right(), Col("Text", 100)});
  w.button("?Close", "Close").at(4, 110, 40, 14);
  Str<10> note;
  w.entry("?Note", note, "@s10").at(50, 110, 40, 10);
  load();
  w["?List"].setSelected(1);
  w.open();
  while (w.accept()) {
    const int e = EVENT();
    if (e == EVENT::Accepted && ACCEPTED() == w.feq("?Close")) break;
    if (FIELD() != w.feq("?List")) continue;
    switch (e) {
      case EVENT::PageDown: first += size; break;
      case EVENT::PageUp: first -= size; break;
      case EVENT::ScrollDown: first += 1; break;
      case EVENT::ScrollBottom: first = total; break;
      default: continue;
    }
    events.push_back(e);
    load();
  }
}

TEST_F(DriverTest, ScrollingAPagedListSendsTheNewPageAfterEachAction) {
  std::vector<int> events;
  start([&] { pagedList(events); });
  json open = browser->next("open");
  const int w = open["window"], list = feqOf(open, "?List");
  struct Case {
    int event;
    int firstRow;
  };
  for (const Case c : {Case{EVENT::PageDown, 11}, Case{EVENT::ScrollDown, 12}, Case{EVENT::ScrollBottom, 991}}) {
    browser->act(w, {{"action", "scroll"}, {"control", list}, {"row", c.event}});
    json update = browser->ready(w);
    json l = changed(update, list);
    ASSERT_TRUE(l.is_object()) << EVENT::name(c.event) << ": " << update.dump();
    const auto& rows = l["list"]["rows"];
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0]["cells"][1]["text"], "Row " + std::to_string(c.firstRow)) << EVENT::name(c.event);
    EXPECT_EQ(l["list"]["moreBelow"], c.firstRow < 991);
    EXPECT_TRUE(l["list"]["moreAbove"]);
  }
  // An action that leaves the page alone sends no rows again.
  browser->act(w, {{"action", "type"}, {"control", feqOf(open, "?Note")}, {"text", "x"}});
  json update = browser->ready(w);
  EXPECT_TRUE(changed(update, feqOf(open, "?Note")).is_object()) << update.dump();
  EXPECT_TRUE(changed(update, list).is_null()) << update.dump();
  browser->act(w, {{"action", "press"}, {"control", feqOf(open, "?Close")}});
  EXPECT_EQ(finish(), 0);
  EXPECT_EQ(events, (std::vector<int>{EVENT::PageDown, EVENT::ScrollDown, EVENT::ScrollBottom}));
}

// Import a file, export it in capitals; dropped files are listed.
void importExport(std::vector<std::string>& log) {
  Window w("FILES", "Files");
  w.button("?Import", "Import").at(4, 4, 40, 14);
  w.button("?Close", "Close").at(50, 4, 40, 14);
  w.dropId("~FILE");
  w.open();
  while (w.accept()) {
    if (EVENT() == EVENT::Drop) {
      for (const auto& f : droppedFiles()) log.push_back("dropped " + readFile(f));
      continue;
    }
    if (EVENT() != EVENT::Accepted) continue;
    if (ACCEPTED() == w.feq("?Close")) break;
    std::string in = "C:\\data\\in.csv";
    if (!FILEDIALOG("Import", in, "CSV Files|*.csv", FILEDLG::Multi)) {
      log.push_back("import cancelled");
      continue;
    }
    log.push_back("import " + in);
    std::string text;
    const auto bar = in.find('|');
    if (bar == std::string::npos) {
      text = readFile(in);
    } else {
      const std::string dir = in.substr(0, bar);
      for (std::size_t at = bar; at != std::string::npos;) {
        const auto next = in.find('|', at + 1);
        text += readFile(dir + "/" + in.substr(at + 1, next == std::string::npos ? next : next - at - 1));
        at = next;
      }
    }
    std::string out = "C:\\exports\\AR Export.csv";
    if (!FILEDIALOG("Export", out, "CSV Files|*.csv", FILEDLG::Save)) {
      log.push_back("export cancelled");
      continue;
    }
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::ofstream(out) << text;
    log.push_back("export " + out);
  }
}

TEST_F(DriverTest, FilesComeOnlyFromTheSessionsUploadsAndGoOutAsDownloads) {
  std::vector<std::string> log;
  start([&] { importExport(log); });
  json open = browser->next("open");
  const int w = open["window"], import = feqOf(open, "?Import");

  // What the server's upload route leaves: upload/<folder>/<name>.
  const std::string up = std::string(16, 'a');
  fs::create_directories(folder / "upload" / up);
  std::ofstream(folder / "upload" / up / "one.csv") << "a,b\n";
  std::ofstream(folder / "upload" / up / "two.csv") << "c,d\n";
  std::ofstream(folder / "outside.csv") << "secret";

  // Names that are not the session's uploads cancel the dialog.
  for (json files : {json::array({"/etc/passwd"}), json::array({up + "/../outside.csv"}), json::array({"../outside.csv"}),
                     json::array({up + "/missing.csv"}), json::array()}) {
    browser->act(w, {{"action", "press"}, {"control", import}});
    json dialog = browser->next("file");
    EXPECT_FALSE(dialog["request"]["save"]);
    EXPECT_TRUE(dialog["request"]["multi"]);
    browser->send({{"dialog", dialog["dialog"]}, {"files", files}});
    browser->ready(w);
  }
  browser->act(w, {{"action", "press"}, {"control", import}});
  browser->send({{"dialog", browser->next("file")["dialog"]}, {"files", {up + "/one.csv", up + "/two.csv"}}});
  json save = browser->next("file");
  EXPECT_TRUE(save["request"]["save"]);
  EXPECT_EQ(save["request"]["suggested"], "AR Export.csv");
  // A name with a path in it keeps only its last part, inside the download area.
  browser->send({{"dialog", save["dialog"]}, {"name", "../../x/My Export.csv"}});
  json offer = browser->next("download");
  EXPECT_EQ(offer["name"], "My Export.csv");
  const std::string url = offer["url"];
  ASSERT_EQ(url.rfind("/api/download/", 0), 0u);
  const std::string token = url.substr(14, 16);
  EXPECT_EQ(url.substr(14 + 16), "/My%20Export.csv");
  EXPECT_EQ(readFile(folder / "download" / token / "My Export.csv"), "A,B\nC,D\n");
  EXPECT_EQ(offer["size"], 8);

  // Dropped files: only uploads of this session reach the procedure.
  browser->act(w, {{"action", "dropFiles"}, {"files", {"/etc/hostname"}}});
  browser->next("open");  // refused: the window is sent as it is
  browser->act(w, {{"action", "dropFiles"}, {"files", {up + "/two.csv"}}});
  browser->ready(w);

  browser->act(w, {{"action", "press"}, {"control", feqOf(open, "?Close")}});
  EXPECT_EQ(finish(), 0);
  const std::string dir = (folder / "upload" / up).string();
  EXPECT_EQ(log, (std::vector<std::string>{
                     "import cancelled", "import cancelled", "import cancelled", "import cancelled", "import cancelled",
                     "import " + dir + "|one.csv|two.csv",
                     "export " + (folder / "download" / token / "My Export.csv").string(), "dropped c,d\n"}));
}

// A print on a thread of its own asks where its file goes, writes it and ends, with no
// window left to flush: the file is offered as soon as the thread ends, the browser sending
// nothing more meanwhile.
TEST_F(DriverTest, AFileWrittenByAThreadThatEndsIsOfferedAtOnce) {
  start([&] {
    Window menu("MENU", "Menu");
    menu.button("?Print", "Print").at(4, 4, 40, 14);
    menu.button("?Quit", "Quit").at(50, 4, 40, 14);
    menu.open();
    while (menu.accept()) {
      if (EVENT() != EVENT::Accepted) continue;
      if (ACCEPTED() == menu.feq("?Quit")) break;
      START([] {
        std::string out = "Draw Application.pdf";
        if (!FILEDIALOG("PDF File Name and Location", out, "PDF Files|*.pdf", FILEDLG::Save)) return;
        MESSAGE("Do you wish to view the PDF file when it is created?", "View PDF?", ICON::Question,
                BUTTON::Yes + BUTTON::No, BUTTON::Yes);
        std::this_thread::sleep_for(200ms);  // the writing takes its time
        std::ofstream(out) << "%PDF-1.4 the application";
      });
    }
  });
  json menu = browser->next("open");
  const int m = menu["window"];
  browser->act(m, {{"action", "press"}, {"control", feqOf(menu, "?Print")}});
  json save = browser->next("file");
  EXPECT_EQ(save["request"]["suggested"], "Draw Application.pdf");
  browser->send({{"dialog", save["dialog"]}, {"name", "Draw Application.pdf"}});
  json view = browser->next("message");
  browser->send({{"dialog", view["dialog"]}, {"answer", 2}});
  json offer = browser->next("download");
  EXPECT_EQ(offer["name"], "Draw Application.pdf");
  EXPECT_EQ(offer["size"], 24);
  browser->act(m, {{"action", "press"}, {"control", feqOf(menu, "?Quit")}});
  EXPECT_EQ(finish(), 0);
}

// The menu starts a second window on its own thread; each thread hears only its own
// window's actions, and when the menu closes the other window is asked to close too.
TEST_F(DriverTest, WindowsOnSeveralThreadsEachGetTheirOwnActions) {
  std::atomic<int> childPresses{0}, childCloses{0};
  start([&] {
    Window menu("MENU", "Menu");
    menu.button("?Open", "Open").at(4, 4, 40, 14);
    menu.button("?Quit", "Quit").at(50, 4, 40, 14);
    menu.open();
    while (menu.accept()) {
      if (EVENT() != EVENT::Accepted) continue;
      if (ACCEPTED() == menu.feq("?Quit")) break;
      START([&] {
        Window child("CHILD", "Child");
        child.button("?Press", "Press").at(4, 4, 40, 14);
        child.open();
        while (child.accept()) {
          if (EVENT() == EVENT::Accepted) ++childPresses;
          if (EVENT() == EVENT::CloseWindow) ++childCloses;
        }
      });
    }
  });
  json menu = browser->next("open");
  const int m = menu["window"];
  browser->act(m, {{"action", "press"}, {"control", feqOf(menu, "?Open")}});
  json child;
  do child = browser->next("open");
  while (!child.empty() && child["window"] == m);
  const int c = child["window"];
  EXPECT_NE(child["thread"], menu["thread"]);
  browser->act(c, {{"action", "press"}, {"control", feqOf(child, "?Press")}});
  browser->ready(c);
  EXPECT_EQ(childPresses, 1);
  browser->act(m, {{"action", "press"}, {"control", feqOf(menu, "?Quit")}});
  EXPECT_EQ(finish(), 0);
  EXPECT_EQ(childCloses, 1);
}

// A thread waiting for the browser may be the one reading the channel for everybody; an
// event another thread posts to it still wakes it, and the actions for the other thread's
// window still reach that thread.
TEST_F(DriverTest, AnEventPostedFromAnotherThreadWakesAWindowWaitingForTheBrowser) {
  std::atomic<int> pings{0};
  int posted = 0;
  start([&] {
    const int menuThread = THREAD();
    Window menu("MENU", "Menu");
    menu.button("?Open", "Open").at(4, 4, 40, 14);
    menu.open();
    while (menu.accept()) {
      if (EVENT() == EVENT::User) {
        ++posted;
        break;
      }
      if (EVENT() != EVENT::Accepted) continue;
      START([&pings, menuThread] {
        Window child("CHILD", "Child");
        child.button("?Ping", "Ping").at(4, 4, 40, 14);
        child.button("?Tell", "Tell").at(50, 4, 40, 14);
        child.open();
        while (child.accept()) {
          if (EVENT() != EVENT::Accepted) continue;
          if (ACCEPTED() == child.feq("?Ping")) ++pings;
          if (ACCEPTED() == child.feq("?Tell")) POST(EVENT::User, 0, menuThread);
        }
      });
    }
  });
  json menu = browser->next("open");
  const int m = menu["window"];
  browser->act(m, {{"action", "press"}, {"control", feqOf(menu, "?Open")}, {"seq", 1}});
  json child;
  do child = browser->next("open");
  while (!child.empty() && child["window"] == m);
  const int c = child["window"];
  for (int i = 0; i < 3; ++i) {
    browser->act(c, {{"action", "press"}, {"control", feqOf(child, "?Ping")}, {"seq", 2 + i}});
    browser->ready(c);
  }
  EXPECT_EQ(pings, 3);
  browser->act(c, {{"action", "press"}, {"control", feqOf(child, "?Tell")}, {"seq", 5}});
  // The menu's loop ends on the posted event; the program's end then closes the child.
  EXPECT_EQ(finish(), 0);
  EXPECT_EQ(posted, 1);
}

// While one window's thread is busy with its work, nobody waits on its behalf: the browser's
// messages for other windows are still read and carried out at once; and a burst of actions
// sent without waiting reaches each window in the order sent, whichever thread read them.
TEST_F(DriverTest, AWindowBusyWithItsWorkHoldsUpNoOtherWindow) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> working{false};
  std::vector<int> childOrder, menuOrder;  // each written by its own window's thread
  start([&] {
    Window menu("MENU", "Menu");
    menu.button("?Open", "Open").at(4, 4, 40, 14);
    menu.button("?Quit", "Quit").at(50, 4, 40, 14);
    for (int i = 0; i < 3; ++i) menu.button("?M" + std::to_string(i), "M").at(4 + 20 * i, 30, 16, 14);
    menu.open();
    while (menu.accept()) {
      if (EVENT() != EVENT::Accepted) continue;
      if (ACCEPTED() == menu.feq("?Quit")) break;
      if (ACCEPTED() != menu.feq("?Open")) {
        menuOrder.push_back(ACCEPTED());
        continue;
      }
      START([&] {
        Window child("CHILD", "Child");
        child.button("?Work", "Work").at(4, 4, 40, 14);
        for (int i = 0; i < 3; ++i) child.button("?C" + std::to_string(i), "C").at(4 + 20 * i, 30, 16, 14);
        child.open();
        while (child.accept()) {
          if (EVENT() != EVENT::Accepted) continue;
          if (ACCEPTED() == child.feq("?Work")) {
            working = true;
            released.wait();
            working = false;
          } else {
            childOrder.push_back(ACCEPTED());
          }
        }
      });
    }
  });
  json menu = browser->next("open");
  const int m = menu["window"];
  int seq = 0;
  browser->act(m, {{"action", "press"}, {"control", feqOf(menu, "?Open")}, {"seq", ++seq}});
  json child;
  do child = browser->next("open");
  while (!child.empty() && child["window"] == m);
  const int c = child["window"];

  browser->act(c, {{"action", "press"}, {"control", feqOf(child, "?Work")}, {"seq", ++seq}});
  for (auto until = std::chrono::steady_clock::now() + 20s; !working && std::chrono::steady_clock::now() < until;)
    std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(working);
  for (int i = 0; i < 3; ++i) {
    browser->act(m, {{"action", "press"}, {"control", feqOf(menu, "?M" + std::to_string(i))}, {"seq", ++seq}});
    browser->ready(m);
  }
  EXPECT_TRUE(working) << "the menu's actions waited for the child's work";
  release.set_value();
  browser->ready(c);

  // A burst, the two windows' actions interleaved, sent before any is carried out.
  std::vector<int> wantChild, wantMenu;
  for (int i = 0; i < 3; ++i) wantMenu.push_back(feqOf(menu, "?M" + std::to_string(i)));
  for (int round = 0; round < 4; ++round)
    for (int i : {2, 0, 1}) {
      const int fc = feqOf(child, "?C" + std::to_string(i)), fm = feqOf(menu, "?M" + std::to_string(i));
      browser->act(c, {{"action", "press"}, {"control", fc}, {"seq", ++seq}});
      browser->act(m, {{"action", "press"}, {"control", fm}, {"seq", ++seq}});
      wantChild.push_back(fc);
      wantMenu.push_back(fm);
    }
  for (bool menuDone = false, childDone = false; !menuDone || !childDone;) {
    json u = browser->next("update");
    if (u.empty()) break;
    childDone = childDone || (u["window"] == c && u.value("done", 0) >= seq - 1);
    menuDone = menuDone || (u["window"] == m && u.value("done", 0) >= seq);
  }
  browser->act(m, {{"action", "press"}, {"control", feqOf(menu, "?Quit")}, {"seq", ++seq}});
  EXPECT_EQ(finish(), 0);
  EXPECT_EQ(childOrder, wantChild);
  EXPECT_EQ(menuOrder, wantMenu);
}

TEST_F(DriverTest, TimersTickOnTheDriversOwnClockAndHaltEndsTheSession) {
  int ticks = 0;
  start([&] {
    Window w("TICK", "Ticking");
    w.timer(1);
    w.open();
    while (w.accept()) {
      if (EVENT() == EVENT::Timer && ++ticks == 3) HALT(4, "Done ticking");
    }
  });
  json halt = browser->next("halt");
  EXPECT_EQ(halt["text"], "Done ticking");
  EXPECT_EQ(halt["code"], 4);
  EXPECT_EQ(finish(), 0);
  EXPECT_EQ(ticks, 3);
}

TEST_F(DriverTest, TheBrowserGoingAwayEndsTheProgram) {
  bool unwound = false;
  start([&] {
    struct Mark {
      bool& b;
      ~Mark() { b = true; }
    } mark{unwound};
    Window w("WAIT", "Waiting");
    w.open();
    while (w.accept()) {
    }
  });
  browser->next("open");
  browser->close();
  EXPECT_EQ(finish(), 0);
  EXPECT_TRUE(unwound);
}

// A window that asks before it closes, as a form with what the user typed does: "No" keeps
// it open. The close comes from the server: a sign-out ({"close":true}) asks the user, a
// page that has gone ({"close":true,"gone":true}) asks nobody: the window gives up at once
// and the program ends.
struct CloseCase {
  const char* what;
  json close;
  bool asks;
};

class GoneTest : public DriverTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(GoneTest, APageThatHasGoneClosesTheWindowsWithoutAsking) {
  const CloseCase& c = GetParam();
  std::atomic<bool> unattendedAtClose{false}, gaveUp{false};
  start([&] {
    Window w("KEEP", "Keeper");
    w.at(0, 0, 120, 60);
    w.button("?OK", "&OK").at(4, 4, 40, 14);
    w.open();
    while (w.accept()) {
      if (EVENT() != EVENT::CloseWindow) continue;
      unattendedAtClose = unattended();
      if (!unattended() && MESSAGE("Give up what you typed?", "Keeper", ICON::Question, "&Yes|&No", 2) != 1) {
        w.cycle();
        continue;
      }
      gaveUp = true;
    }
  });
  browser->next("open");
  browser->send(c.close);
  if (c.asks) {
    json box = browser->next("message");
    EXPECT_EQ(box["box"]["lines"], json::array({"Give up what you typed?"}));
    browser->send({{"dialog", box["dialog"]}, {"answer", 1}});
  }
  EXPECT_EQ(finish(), 0);
  EXPECT_TRUE(gaveUp);
  EXPECT_EQ(unattendedAtClose, !c.asks);
  for (const json& m : browser->seen) EXPECT_TRUE(c.asks || m.value("type", "") != "message") << m.dump();
}

INSTANTIATE_TEST_SUITE_P(Cases, GoneTest,
                         ::testing::Values(CloseCase{"SignedOut", json{{"close", true}}, true},
                                           CloseCase{"PageGone", json{{"close", true}, {"gone", true}}, false}),
                         [](const ::testing::TestParamInfo<CloseCase>& i) { return std::string(i.param.what); });

// ---- through the real server: upload, dialog, download -----------------------------------

// The answer's bytes as they come, headers and all.
std::string rawGet(int port, const std::string& path, const std::string& cookie) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string out;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    const std::string req = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + cookie + "\r\nConnection: close\r\n\r\n";
    if (::send(fd, req.data(), req.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(req.size())) {
      char buf[4096];
      for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return out;
}

TEST(WebDriverServer, AnUploadedFileGoesInAndTheSavedFileComesBackAsADownload) {
  char tmpl[] = "/tmp/crv-webdrv-srv-XXXXXX";
  const fs::path root = ::mkdtemp(tmpl);
  fs::create_directories(root / "static");
  std::ofstream(root / "static" / "index.html") << "<!doctype html>";
  WebConfig config;
  config.port = 0;
  config.static_folder = root / "static";
  config.session_files = root / "sessions";
  config.poll_timeout = 2s;
  config.kill_grace = 200ms;
  config.log = [](const std::string&) {};
  config.authenticate = [](const std::string& user, const std::string& password) -> std::optional<UserInfo> {
    if (user != "ann" || password != "pw") return std::nullopt;
    return UserInfo{user, json::object()};
  };
  config.run_session = [](SessionChannel& channel, const UserInfo& user) {
    WebDriverOptions options;
    options.session_folder = sessionFolder(user);
    if (options.session_folder.empty()) return 3;
    std::vector<std::string> log;
    return runUiSession(channel, [&] { importExport(log); }, options);
  };
  {
    WebServer server(config);
    server.start();
    const std::string base = server.url().substr(0, server.url().size() - 1);
    httplib::Client cli(base);
    cli.set_read_timeout(30, 0);
    auto login = cli.Post("/api/login", json{{"user", "ann"}, {"password", "pw"}}.dump(), "application/json");
    ASSERT_TRUE(login && login->status == 200);
    const std::string set = login->get_header_value("Set-Cookie");
    const std::string cookie = set.substr(0, set.find(';'));
    const std::string csrf = json::parse(login->body)["csrf"];
    httplib::Headers h = {{"Cookie", cookie}, {"X-CSRF-Token", csrf}, {"Origin", base}};
    std::uint64_t seq = 0;
    std::deque<json> pending;
    auto next = [&](const std::string& type) {
      for (int i = 0; i < 20; ++i) {
        while (!pending.empty()) {
          json m = std::move(pending.front());
          pending.pop_front();
          if (m["type"] == type) return m;
        }
        auto r = cli.Get("/api/events?after=" + std::to_string(seq), h);
        if (!r || r->status != 200) break;
        json body = json::parse(r->body);
        seq = body["seq"];
        for (auto& m : body["messages"]) pending.push_back(m);
      }
      ADD_FAILURE() << "no " << type;
      return json::object();
    };
    json open = next("open");
    const int w = open["window"];
    auto act = [&](json a) {
      a["window"] = w;
      auto r = cli.Post("/api/action", h, a.dump(), "application/json");
      ASSERT_TRUE(r && r->status == 202);
    };
    // The upload route: octet-stream only, safe names only, into a folder of its own.
    auto bad = cli.Post("/api/upload?name=..%2Fx.csv", h, "x", "application/octet-stream");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);
    auto json_body = cli.Post("/api/upload?name=x.csv", h, "x", "application/json");
    ASSERT_TRUE(json_body);
    EXPECT_EQ(json_body->status, 415);
    auto noToken = cli.Post("/api/upload?name=x.csv", httplib::Headers{{"Cookie", cookie}}, "x", "application/octet-stream");
    ASSERT_TRUE(noToken);
    EXPECT_EQ(noToken->status, 403);
    auto up = cli.Post("/api/upload?name=data.csv", h, "x,y\n", "application/octet-stream");
    ASSERT_TRUE(up);
    ASSERT_EQ(up->status, 201) << up->body;
    const std::string ref = json::parse(up->body)["file"];

    act({{"action", "press"}, {"control", feqOf(open, "?Import")}});
    json dialog = next("file");
    act({{"dialog", dialog["dialog"]}, {"files", {ref}}});
    json save = next("file");
    act({{"dialog", save["dialog"]}, {"name", "Résumé \"1\".csv"}});
    json offer = next("download");
    const std::string url = offer["url"];

    auto got = cli.Get(url.c_str(), httplib::Headers{{"Cookie", cookie}});
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->body, "X,Y\n");
    // As it goes on the wire (httplib's client would decode it).
    EXPECT_NE(rawGet(server.port(), url, cookie)
                  .find("Content-Disposition: attachment; filename=\"R__sum__ _1_.csv\"; "
                        "filename*=UTF-8''R%C3%A9sum%C3%A9%20%221%22.csv\r\n"),
              std::string::npos);
    // Only with the session's cookie, only inside its download area, never as an image.
    auto stranger = cli.Get(url.c_str());
    ASSERT_TRUE(stranger);
    EXPECT_EQ(stranger->status, 401);
    const std::string token = url.substr(14, 16);
    for (std::string other : {"/api/download/" + token + "/..%2F..%2Fupload", "/api/download/" + std::string(16, 'b'),
                              "/api/image/" + token + "/" + url.substr(14 + 17)}) {
      auto r = cli.Get(other.c_str(), httplib::Headers{{"Cookie", cookie}});
      ASSERT_TRUE(r);
      EXPECT_EQ(r->status, 404) << other;
    }
    auto whole = cli.Get(("/api/download/" + token).c_str(), httplib::Headers{{"Cookie", cookie}});
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->body, "X,Y\n");

    // The session's folder goes with the session.
    ASSERT_EQ(std::distance(fs::directory_iterator(root / "sessions"), fs::directory_iterator()), 1);
    auto out = cli.Post("/api/logout", h, "{}", "application/json");
    ASSERT_TRUE(out && out->status == 200);
    // Only the server's own folder, which held the session's, is left while it runs.
    // The server may be removing a folder while it is counted: then count again.
    auto folders = [&] {
      std::error_code ec;
      std::size_t n = 0;
      for (fs::recursive_directory_iterator it(root / "sessions", ec), end; !ec && it != end; it.increment(ec))
        n += it->is_directory(ec) ? 1 : 0;
      return ec ? static_cast<std::size_t>(-1) : n;
    };
    for (int i = 0; i < 200 && folders() > 1; ++i) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(folders(), 1u);
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace crv::web
