// A small server for trying the front end and for the browser tests: sign-in with one
// user, and a session that shows a menu, a window with every kind of control, the sample
// customer list and form, and a file import/export.
//
//   web_demo_server --static DIR [--port N] [--user NAME] [--password-env VAR]
//
// The password is read from the environment variable named by --password-env (default
// CRV_DEMO_PASSWORD); without one the server does not start. It prints "listening URL"
// on standard output and runs until SIGINT or SIGTERM.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/components/designer/runtimereport.h"
#include "platform/ui/tests/sample_procs.h"
#include "platform/web/server.h"
#include "platform/web/webdriver.h"

namespace {

namespace fs = std::filesystem;
using namespace crv;
using namespace crv::ui;

// ---- a PNG without a library: stored deflate blocks are valid zlib data
std::uint32_t crc32(const std::string& data) {
  // The table is built once, on the first call. Each entry is what a byte leaves after eight
  // shifts, with the reflected CRC-32 polynomial folded in whenever a 1 bit drops out: 128 shifts
  // down to 1 in seven steps, and the eighth leaves 0xEDB88320.
  static std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  // Starting from all ones makes leading zero bytes count, and the inversion at the end is part of
  // the CRC that PNG readers compare with. Empty data gives 0.
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : data) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Appends v with its most significant byte first, the order PNG uses for its numbers: 160 becomes
// 00 00 00 A0.
void be32(std::string& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xFF);
}

// Appends one PNG chunk. The length counts the data alone while the CRC covers the type and the
// data, so those two are joined first. The type must have at least four characters; an empty chunk
// still takes 12 bytes.
void chunk(std::string& png, const char* type, const std::string& data) {
  be32(png, static_cast<std::uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  png += body;
  be32(png, crc32(body));
}

// Writes a w by h RGB checkerboard of 8-pixel squares. The rows are built uncompressed in memory,
// wrapped as a zlib stream of stored blocks, and then put into the chunks of a PNG.
void writePng(const fs::path& path, int w, int h) {
  std::string raw;
  for (int y = 0; y < h; ++y) {
    // Every row starts with its filter type, 0 for unfiltered, so a row takes 1 + 3 * w bytes. The
    // 160 by 120 picture made in main comes to 481 * 120 = 57720 bytes.
    raw += '\0';
    for (int x = 0; x < w; ++x) {
      // Integer division numbers the squares, and the parity of the sum picks the colour: pixel
      // (7, 0) gives 0 and the first colour, pixel (8, 0) gives 1 and the second, pixel (8, 8)
      // gives 2 and the first again.
      const bool stripe = ((x / 8 + y / 8) % 2) == 0;
      raw += static_cast<char>(stripe ? 0x2F : 0xF2);
      raw += static_cast<char>(stripe ? 0x5D : 0xC2);
      raw += static_cast<char>(stripe ? 0x8A : 0x00);
    }
  }
  // The zlib header: deflate with a 32 KiB window. The second byte makes the pair, read as 0x7801
  // = 30721, a multiple of 31, which readers check.
  std::string z = "\x78\x01";
  // The Adler-32 sums that close a zlib stream. They run over the uncompressed bytes, filter bytes
  // included, and are reduced at each step so they stay below 65521.
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  // A stored block has a 16-bit length, so longer data is split every 65535 bytes. The test for at
  // == 0 lets empty data through once, because the stream needs a final block even then.
  for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    // The lowest bit marks the last block and the zero bits above it mean stored. The 57720 bytes
    // of the demo picture fit in one block, so its first byte is 1.
    z += static_cast<char>(at + n >= raw.size() ? 1 : 0);
    // The length goes low byte first, unlike the numbers be32 writes, and is followed by its
    // complement as a check: 57720 is 0xE178, written 78 E1 87 1E.
    z += static_cast<char>(n & 0xFF);
    z += static_cast<char>(n >> 8);
    z += static_cast<char>(~n & 0xFF);
    z += static_cast<char>((~n >> 8) & 0xFF);
    z += raw.substr(at, n);
    if (raw.empty()) break;
  }
  // The checksum has b in its upper half and, unlike the block lengths, goes high byte first.
  be32(z, (b << 16) | a);
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  be32(ihdr, static_cast<std::uint32_t>(w));
  be32(ihdr, static_cast<std::uint32_t>(h));
  // Eight bits per sample, colour type 2 (RGB), then the standard compression, filter and no
  // interlacing. The length 5 is given because the text holds zero bytes and would otherwise end
  // after the second one.
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  chunk(png, "IHDR", ihdr);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", "");
  std::ofstream(path, std::ios::binary) << png;
}

// One row of the showcase list. The colours and the icon are no columns of their own: the queue
// source ties them to the amount and the number.
struct Line {
  Long no = 0;
  Str<24> item;
  Dec<9, 2> amount;
  CellColors colors;
  std::string icon;
};

// Every kind of control on one window.
void Showcase() {
  // The variables behind the controls are declared before the window, so they are destroyed after
  // it. The same goes for the queue and the source that reads it.
  Str<30> name = "Acme Ltd";
  Dec<11, 2> amount = Decimal(123450) / Decimal(100);
  Date due = DATE(3, 15, 2024);
  Byte active = 1;
  Str<1> terms = "N";
  Str<10> type = "O";
  Str<20> city = "LEEDS";
  Long copies = 2;
  Str<2> expMonth, expYear;
  Str<200> notes = "Notes run over\nseveral lines.";
  Queue<Line> lines;
  QueueSource<Line> src(lines);
  // The fields are named in the order of the list's columns below, and icon() and colors() belong
  // to the field before them. They match withIcon() on the first column and withColors() on the
  // third, so a change here needs the same change there.
  src.field(&Line::no).icon([](const Line& l) { return l.icon; }).field(&Line::item).field(&Line::amount)
      .colors(&Line::colors);
  for (int i = 1; i <= 30; ++i) {
    lines.buffer().no = i;
    lines.buffer().item = "Item " + std::to_string(i);
    lines.buffer().amount = Decimal(i * 125) / Decimal(10);
    // Both branches assign, here and for the icon, so no row depends on what the buffer held
    // before. Rows 5, 10 and so on to 30 are coloured; rows 7, 14, 21 and 28 have an icon.
    lines.buffer().colors = i % 5 == 0 ? CellColors{COLOR::Red, COLOR::None, COLOR::Yellow, COLOR::None} : CellColors{};
    lines.buffer().icon = i % 7 == 0 ? "~Tick" : "";
    ADD(lines);
  }

  Window w("P9$SHOWCASE", "Every Control");
  w.at(0, 0, 380, 250).status({120, -1});
  // Positions inside the containers are the window's, not the container's: the option box starts
  // at 10, 64 and is 40 high, while its first button is at 16, 76. The two tabs reuse the same
  // area.
  Control& sheet = w.sheet("?Sheet").at(4, 4, 230, 140);
  w.within(sheet, [&] {
    w.within(w.tab("?Tab:General", "&General"), [&] {
      w.prompt("?Name:Prompt", "&Name:").at(10, 22);
      w.entry("?Name", name, "@s30").at(60, 22, 110, 10).req();
      w.prompt("?Amount:Prompt", "&Amount:").at(10, 36);
      w.entry("?Amount", amount, "@n-13.2").at(60, 36, 60, 10).right();
      w.prompt("?Due:Prompt", "&Due:").at(10, 50);
      w.entry("?Due", due, "@d2").at(60, 50, 50, 10);
      w.check("?Active", "Ac&tive", active).at(130, 50);
      Control& opt = w.option("?Terms", "Terms", terms).at(10, 64, 100, 40);
      w.within(opt, [&] {
        w.radio("?Terms:Net", "N&et", Value("N")).at(16, 76);
        w.radio("?Terms:Cash", "&Cash", Value("C")).at(16, 88);
      });
      w.prompt("?Type:Prompt", "T&ype:").at(120, 68);
      // The list alternates the text shown with the value stored after "#", so the initial "O"
      // stands for Open Item.
      w.dropList("?Type", type, "Open Item|#O|Balance Forward|#B").at(150, 66, 74, 12);
      w.prompt("?City:Prompt", "Cit&y:").at(120, 84);
      w.combo("?City", city, "LEEDS|YORK|HULL").at(150, 82, 74, 12);
      w.prompt("?Copies:Prompt", "Co&pies:").at(120, 100);
      w.spin("?Copies", copies, "@n3", Value(1), Value(9)).at(150, 98, 30, 12);
      w.prompt("?Expires:Prompt", "Expires:").at(10, 116);
      w.entry("?ExpMonth", expMonth, "@s2").at(60, 116, 16, 10).autoTab();
      w.entry("?ExpYear", expYear, "@s2").at(80, 116, 16, 10).autoTab();
    });
    w.within(w.tab("?Tab:Other", "&Other"), [&] {
      w.textBox("?Notes", notes).at(10, 22, 120, 40);
      w.progressBar("?Progress").at(10, 70, 120, 10).progress(60);
      w.image("?Picture", "demo.png").at(140, 22, 80, 60).stretch();
      // Captioned again and disabled in one round, as a list disables the panel of another
      // user's batch: its button must then show disabled.
      w.within(w.group("?Group", "Group").at(10, 86, 120, 40),
               [&] { w.button("?InGroup", "In &group").at(16, 98, 50, 14); });
      w.button("?Lock", "&Lock").at(140, 124, 40, 12);
      w.box("?Box").at(140, 90, 40, 30).colors(COLOR::Navy, RGB(220, 230, 250));
      w.line("?Line").at(190, 90, 30, 30);
    });
  });
  w.list("?Lines").at(240, 4, 136, 140).from(src).columns({
      Col("No", 20).right().withIcon(),
      Col("Item", 60).resize(),
      Col("Amount", 50).right().pic("@n10.2").withColors(),
  });
  w.button("?Save", "&Save").icon(ICON::Save).at(4, 150, 50, 16);
  w.button("?Print", "&Print").icon(ICON::Print).at(58, 150, 50, 16);
  w.button("?Odd", "&Unknown").icon("Mystery.ico").at(112, 150, 50, 16);
  w.button("?Ask", "As&k").at(166, 150, 40, 16);
  w.button("?Pop", "P&opup").at(210, 150, 40, 16);
  w.button("?Close", "Close").at(326, 150, 50, 16).def();
  w.statusText(1, "Ready");
  w.alert(KEY::F2);
  w.alert(KEY::Ctrl + KEY::Apostrophe);
  w.alert(0xBA);             // ";"
  w.alert(KEY::Shift + '5');  // "%"

  w.open();
  while (w.accept()) {
    // A break in here leaves only the switch, so the window goes on taking events. Closing is done
    // by posting CloseWindow, after which accept() ends the loop.
    switch (EVENT()) {
      case EVENT::AlertKey:
        w.statusText(2, "Key " + KEY::name(KEYCODE()));
        break;
      case EVENT::Accepted: {
        const int f = ACCEPTED();
        if (f == w.feq("?Close")) {
          POST(EVENT::CloseWindow);
        } else if (f == w.feq("?Ask")) {
          const int a = MESSAGE("Do you want to save?|The changes are not saved yet.", "Question", ICON::Question,
                                BUTTON::Yes + BUTTON::No + BUTTON::Cancel, BUTTON::Yes);
          w.statusText(2, a == BUTTON::Yes ? "Answered Yes" : a == BUTTON::No ? "Answered No" : "Cancelled");
        } else if (f == w.feq("?Print")) {
          // A one-page document: to this browser, it opens in a new tab for its print dialog.
          if (!PRINTERDIALOG("Print")) break;
          // With any other printer the demo only shows the printer's name; the page is made for
          // the browser alone.
          if (printerName() != kBrowserPrinter) {
            w.statusText(2, "Printed on " + printerName());
            break;
          }
          // The error code keeps a failing file system call from throwing out of the event loop.
          std::error_code ec;
          const std::filesystem::path pdf = std::filesystem::temp_directory_path(ec) /
                                            ("crv-demo-" + std::to_string(::getpid()) + "-page.pdf");
          // The stream is a temporary, closed at the end of this statement, so the file is
          // complete before showDocument() is given its path. It is removed right after that call,
          // and the process id in its name keeps processes running at once apart.
          std::ofstream(pdf) << "%PDF-1.1\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                                "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                                "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>endobj\n"
                                "trailer<</Root 1 0 R>>\n%%EOF\n";
          w.statusText(2, driver().showDocument(pdf.string()) ? "Sent to this browser" : "Not sent");
          std::filesystem::remove(pdf, ec);
        } else if (f == w.feq("?Lock")) {
          w["?Group"].text("Locked group");
          w["?Group"].disable();
        } else if (f == w.feq("?Pop")) {
          const int p = POPUP("[~preview.ico]Copy|Cut|-|~Paste|+Tick");
          w.statusText(2, "Popup " + std::to_string(p));
        } else {
          // Controls without a case of their own, such as ?Save and the entry fields, show their
          // id here.
          w.statusText(2, "Accepted " + w[f].id());
        }
        break;
      }
      default:
        break;
    }
  }
}

// Imports a text file, turns it to upper case and exports it. Cancelling either file dialog goes
// back to waiting for a button, with nothing written.
void Files() {
  Window w("P9$FILES", "Import and Export");
  w.at(0, 0, 160, 40);
  w.button("?Import", "&Import").at(4, 4, 45, 14);
  w.button("?Close", "Close").at(110, 4, 45, 14);
  w.open();
  while (w.accept()) {
    if (EVENT() != EVENT::Accepted) continue;
    if (ACCEPTED() == w.feq("?Close")) break;
    std::string in;
    if (!FILEDIALOG("Import a File", in, "Text Files|*.txt;*.csv|All Files|*.*")) continue;
    std::ifstream f(in, std::ios::binary);
    // The extra parentheses make this a variable; without them it would declare a function.
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The cast to unsigned char comes first because toupper() is undefined for negative values,
    // and a byte such as 0xE9 is -23 where char is signed.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string out = "Export.txt";
    if (!FILEDIALOG("Export the File", out, "Text Files|*.txt", FILEDLG::Save)) continue;
    std::ofstream(out, std::ios::binary) << text;
    MESSAGE("The file was exported.", "Export", ICON::Information);
  }
}

// The report designer over a small form of the demo's own, with three names to pick.
fs::path gFormFile;

// A report without data behind it: both overrides return constants and read nothing, so the
// designer needs no database.
struct DemoReport : designer::CRuntimeReport {
  bool OpenView() override { return false; }
  int NextRecord() override { return 33; }
};

void Designer() {
  // The form is written only when it is not there yet, so a layout saved in the designer is found
  // again the next time, until main removes the folder. main sets the path before the server
  // starts.
  if (!fs::exists(gFormFile)) {
    designer::FormFile f;
    f.reportType = "DemoFM";
    f.reportName = "Demo Form";
    designer::FormObject title;
    title.kind = designer::ObjectKind::Label;
    title.expression = "Customers";
    title.at = {0, 0, 3000, 250};
    f.bands = {designer::FormBand{designer::BandKind::Title, "Title", 300, "", false, {title}},
               designer::FormBand{designer::BandKind::Detail, "Detail", 220, "", false, {}}};
    f.save(gFormFile.string());
  }
  DemoReport r;
  r.FullFileName = gFormFile.string();
  // Five parts per entry, each ended by a bar. The two headings leave the fourth blank and the
  // fifth empty, hence the " ||"; the three fields give a name and a display picture there. A
  // missing bar would shift every part after it.
  r.SetFieldTree("@Others|1|0| ||@Data|2|-1| ||Customer Name|5|2|Name|@s30|City|5|2|City|@s20|"
                 "Credit Limit|5|2|Limit|@n-10.2|");
  if (r.LoadReport()) r.EditPage();
}

// A counter: each code scanned into the field is taken and the field cleared for the next; a
// name typed is looked up, and the name list drops open on the first of several so named.
void Counter() {
  Str<20> code, typed, who, next;
  std::string scanned;
  Window w("P9$COUNTER", "Counter");
  w.at(0, 0, 220, 80).status({-1});
  w.prompt("?Code:Prompt", "&Code:").at(4, 6);
  w.entry("?Code", code, "@s20").at(40, 6, 100, 10);
  w.prompt("?Typed:Prompt", "&Name:").at(4, 22);
  w.entry("?Typed", typed, "@s20").at(40, 22, 60, 10);
  w.combo("?Who", who, "Abbott|Rainier|Ruston").at(104, 22, 80, 12);
  w.entry("?Next", next).at(40, 38, 60, 10);
  w.button("?Fill", "&Fill").at(104, 60, 50, 14);
  w.button("?Close", "Close").at(160, 60, 50, 14);
  w.open();
  while (w.accept()) {
    if (EVENT() != EVENT::Accepted) continue;
    const int f = ACCEPTED();
    if (f == w.feq("?Close")) break;
    if (f == w.feq("?Code")) {
      // A look-up that takes its time: a scanner types the next code before the answer.
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      // The codes pile up in one line: after A1 and then B2 it reads "Scanned A1, B2". The field
      // is read before it is cleared, and DISPLAY then brings the cleared value to the screen.
      scanned += (scanned.empty() ? "Scanned " : ", ") + code.clip();
      code = "";
      DISPLAY("?Code");
      w.statusText(1, scanned);
    } else if (f == w.feq("?Typed") && !typed.blank()) {
      // Whatever was typed, the answer is the same name. The order counts: the value is set and
      // shown, the focus moves to the list, and only then is the Down key pressed, so that it
      // reaches the list.
      who = "Rainier";
      DISPLAY("?Who");
      SELECT("?Who");
      PRESSKEY(KEY::Down);
    } else if (f == w.feq("?Who")) {
      w.statusText(1, "Took " + who.clip());
    } else if (f == w.feq("?Fill")) {
      // A button that proposes an amount and puts the focus on it (a tender's Cash).
      next = "46.33";
      DISPLAY("?Next");
      SELECT("?Next");
    } else if (f == w.feq("?Next")) {
      w.statusText(1, "Next " + next.clip());
    }
  }
}

// The main procedure of a session, which main hands to runUiSession(). The sample data is seeded
// before any window can show it.
void Menu() {
  sample::seed();
  Window w("P0$MENU", "Corvane Demo");
  w.at(0, 0, 220, 60).icon(ICON::Application);
  Control& bar = w.menubar();
  w.within(bar, [&] {
    w.within(w.menu("?FileMenu", "&File"), [&] {
      w.item("?Menu:Customers", "&Customers");
      w.separator();
      w.item("?Menu:Quit", "E&xit");
    });
    // Two entries with one letter, and a submenu.
    w.within(w.menu("?ViewMenu", "&View"), [&] {
      w.item("?Menu:Counter", "&Counter");
      w.item("?Menu:CustomerList", "&Customer List");
      w.within(w.menu("?MoreMenu", "&More"), [&] { w.item("?Menu:Showcase", "&Showcase"); });
    });
  });
  w.button("?Customers", "&Customers").at(4, 6, 60, 16);
  w.button("?Showcase", "&Showcase").at(70, 6, 60, 16);
  w.button("?Files", "&Files").at(136, 6, 60, 16);
  w.button("?Quit", "&Quit").at(4, 30, 60, 16);
  w.button("?Designer", "&Designer").at(70, 30, 60, 16);
  w.button("?Counter", "Coun&ter").at(136, 30, 60, 16);
  w.open();
  while (w.accept()) {
    if (EVENT() != EVENT::Accepted) continue;
    const int f = ACCEPTED();
    // A button and the menu entries for the same task are tested together, so both ways lead to
    // the same code.
    if (f == w.feq("?Quit") || f == w.feq("?Menu:Quit")) break;
    if (f == w.feq("?Customers") || f == w.feq("?Menu:Customers") || f == w.feq("?Menu:CustomerList"))
      START([] { sample::BrowseCustomers(); });
    // These windows are called directly, so this loop takes no further event until they return;
    // the customer list above goes through START instead.
    if (f == w.feq("?Showcase") || f == w.feq("?Menu:Showcase")) Showcase();
    if (f == w.feq("?Files")) Files();
    if (f == w.feq("?Designer")) Designer();
    if (f == w.feq("?Counter") || f == w.feq("?Menu:Counter")) Counter();
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string static_dir, user = "demo", password_env = "CRV_DEMO_PASSWORD";
  int port = 0;
  // Options are read in pairs of name and value. An unknown name is skipped with its value, and a
  // last name without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--static") static_dir = argv[i + 1];
    else if (a == "--port") port = std::atoi(argv[i + 1]);
    else if (a == "--user") user = argv[i + 1];
    else if (a == "--password-env") password_env = argv[i + 1];
  }
  const char* pw = std::getenv(password_env.c_str());
  // An empty password is refused like a missing one, before any folder is made.
  if (static_dir.empty() || !pw || !*pw) {
    std::cerr << "usage: web_demo_server --static DIR [--port N] [--user NAME] [--password-env VAR]\n"
                 "       (the password comes from the environment variable, CRV_DEMO_PASSWORD by default)\n";
    return 2;
  }
  const std::string password = pw;

  // mkdtemp() writes the name it picks over the X's, so this must be a writable array and not a
  // pointer to a literal.
  char tmpl[] = "/tmp/crv-demo-XXXXXX";
  const fs::path root = ::mkdtemp(tmpl);
  fs::create_directories(root / "company");
  writePng(root / "company" / "demo.png", 160, 120);
  gFormFile = root / "company" / "demo.frm";

  // The signals are blocked before the server starts any thread, because threads inherit the mask.
  // In a thread that did not block it, SIGTERM would end the process at once, without the clean-up
  // below. Forked processes inherit the mask too; keeperMain clears it for itself.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  ::pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  crv::web::WebConfig config;
  config.port = port;
  config.static_folder = static_dir;
  config.company_folder = root / "company";
  config.session_files = root / "sessions";
  // The name and password are captured by value, so the function can be copied and called wherever
  // the check runs. nullopt means wrong, which the password checker passes on as {"wrong":true}.
  config.authenticate = [user, password](const std::string& u, const std::string& p) -> std::optional<crv::web::UserInfo> {
    if (u != user || p != password) return std::nullopt;
    return crv::web::UserInfo{u, nlohmann::json::object()};
  };
  config.run_session = [](crv::web::SessionChannel& channel, const crv::web::UserInfo& info) {
    crv::web::WebDriverOptions options;
    options.session_folder = crv::web::sessionFolder(info);
    return crv::web::runUiSession(channel, Menu, options);
  };
  int code = 0;
  {
    // The server lives in a scope of its own, so it is stopped and destroyed before its folders
    // are removed.
    crv::web::WebServer server(config);
    try {
      server.start();
    } catch (const std::exception& e) {
      std::cerr << "web_demo_server: " << e.what() << "\n";
      return 1;
    }
    // Printed only once start() has succeeded, so a script may wait for this line. endl flushes
    // it, which matters when the output is a pipe.
    std::cout << "listening " << server.url() << std::endl;
    int sig = 0;
    // Takes the blocked signal as a plain return value, so the shutdown runs as ordinary code
    // rather than in a signal handler.
    sigwait(&stop, &sig);
    server.stop();
  }
  std::error_code ec;
  // With the error code, a folder that cannot be removed neither throws nor changes the exit code.
  fs::remove_all(root, ec);
  return code;
}
