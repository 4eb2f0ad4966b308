#include "platform/suite/crvmisc/openers.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/abc/opendocument.h"
#include "platform/runtime/files.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arshipto.h"
#include "platform/suite/crvdata/cm/cmmaster.h"
#include "platform/suite/crvmisc/setupfile.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window.h"

namespace crv {

namespace {

constexpr std::string_view kDefaultMapSearch = "https://www.openstreetmap.org/search?query=";
// What the document opener takes.
constexpr std::size_t kMaxDocument = 255;

// Changes the letters a to z and leaves other bytes as they are, so the result does not depend on
// the locale.
std::string upperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

bool isWebAddress(std::string_view s) {
  const std::string u = upperAscii(s.substr(0, 8));
  return u.rfind("HTTP://", 0) == 0 || u.rfind("HTTPS://", 0) == 0;
}

void open(const std::string& document) { abc::OpenWithAssociatedProgram(ui::topWindowOrNull(), document); }

void tell(std::string_view text, std::string_view caption) { ui::MESSAGE(text, caption, ui::ICON::Information); }

// One part of an address and its place when written.
struct AddressPart {
  // The sort key for the written order. The position in the vector is something else: the
  // importance, with the parts at the end dropped first.
  int place;
  std::string text;
};

// The address of the record JOBFIELD names, most important part first: the first line and
// the city line are kept longest when the page address would be too long.
std::vector<AddressPart> addressParts() {
  const std::string which = upperAscii(JOBFIELD.clip());
  auto cityLine = [](const std::string& city, const std::string& state, const std::string& zip) {
    // "Austin", "TX" and "78701" give "Austin, TX 78701"; without a city "TX 78701", and with the
    // city alone "Austin".
    std::string tail = state;
    if (!zip.empty()) tail += (tail.empty() ? "" : " ") + zip;
    if (tail.empty()) return city;
    return city.empty() ? tail : city + ", " + tail;
  };
  if (which == "CUSTOMER") {
    // The order of the entries matters: the city line stands second although it is written third,
    // so shortening drops country, province and the second address line before it.
    return {{1, ARC.Address.clip()},
            {3, cityLine(ARC.City.clip(), ARC.State.clip(), ARC.Zip.clip())},
            {2, ARC.Address2.clip()},
            {4, ARC.Province.clip()},
            {5, ARC.Country.clip()}};
  }
  if (which == "SHIPTO") {
    return {{1, ARS.Address1.clip()},
            {3, cityLine(ARS.City.clip(), ARS.State.clip(), ARS.Zip.clip())},
            {2, ARS.Address2.clip()}};
  }
  if (which == "CONTACT") {
    return {{1, CMM.Address1.clip()},
            {3, cityLine(CMM.City.clip(), CMM.State.clip(), CMM.Zip.clip())},
            {2, CMM.Address2.clip()}};
  }
  return {};
}

// The first `count` parts in written order, joined by ", ".
std::string joinAddress(std::vector<AddressPart> parts, std::size_t count) {
  // Cut first, sort afterwards: the cut relies on the order of importance, which the sort
  // destroys. With a count of 2 the parts placed 1 and 3 stay, giving "1 Main St, Austin, TX
  // 78701". The vector is the function's own copy, so mapPage can call again with its list intact.
  parts.resize(std::min(count, parts.size()));
  std::sort(parts.begin(), parts.end(), [](const AddressPart& a, const AddressPart& b) { return a.place < b.place; });
  std::string out;
  for (const AddressPart& p : parts) {
    if (p.text.empty()) continue;
    if (!out.empty()) out += ", ";
    out += p.text;
  }
  return out;
}

std::string mapBase() {
  const std::string base = suiteSetting("MapSearchURL");
  return isWebAddress(base) ? base : std::string(kDefaultMapSearch);
}

std::string helpBase() {
  const std::string base = suiteSetting("HelpURL");
  if (!isWebAddress(base)) return {};
  // Drops one closing slash, because TopicTarget puts its own between base and page.
  return base.back() == '/' ? base.substr(0, base.size() - 1) : base;
}

}  // namespace

std::string urlEncode(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  // The byte must be unsigned: a negative char would give a negative index into hex. Byte 0xE9
  // becomes "%E9".
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  return out;
}

Str<255> PLAYTRAINING(std::string_view topic) {
  const std::string name(clipView(topic));
  // A page set for this very topic wins; the base address is tried only when that entry is blank.
  std::string page = name.empty() ? std::string() : GETINI("Training Videos", name, "", suiteSetupFile());
  if (page.empty() && !name.empty()) {
    std::string base = suiteSetting("TrainingVideos");
    if (isWebAddress(base)) {
      if (base.back() == '/') base.pop_back();
      // Encoding keeps a "/", "?" or "#" in the topic from changing the path of the address.
      page = base + "/" + urlEncode(name) + ".htm";
    }
  }
  if (page.empty()) {
    tell("No training video is available for " + (name.empty() ? std::string("this topic") : name) + ".",
         "Training Video");
    return {};
  }
  open(page);
  return page;
}

std::string mapAddress() {
  const auto parts = addressParts();
  return joinAddress(parts, parts.size());
}

std::string mapPage() {
  const auto parts = addressParts();
  // The first entry is the first address line. Without it no map page is made, even when the city
  // is known, though mapAddress would still return the rest.
  if (parts.empty() || parts[0].text.empty()) return {};
  const std::string base = mapBase();
  // Drops one part at a time from the unimportant end until the address fits. The length is
  // measured after encoding, since one byte can grow to three characters. The loop stops at one
  // part; if even that is too long the result is empty and DISPLAYMAP reports that there is no
  // address.
  for (std::size_t n = parts.size(); n >= 1; --n) {
    const std::string page = base + urlEncode(joinAddress(parts, n));
    if (page.size() <= kMaxDocument) return page;
  }
  return {};
}

void DISPLAYMAP() {
  const std::string page = mapPage();
  if (page.empty()) {
    tell("There is no address to show on a map.", "Map");
    return;
  }
  open(page);
}

// ---- help -------------------------------------------------------------------------------

void tagHTMLHelp::Init(std::string_view helpFile) {
  std::string named = mapPath(clipView(helpFile));
  std::error_code ec;
  // The folder test has to come first: a folder's path also contains "/", and the next branch
  // would then take its parent. With the error code, a path that cannot be examined counts as no
  // folder instead of throwing.
  if (!named.empty() && std::filesystem::is_directory(named, ec)) {
    folder_ = named;
  } else if (!named.empty() && named.find('/') != std::string::npos) {
    // "/srv/help/manual.chm" gives "/srv/help"; the file itself need not exist.
    folder_ = std::filesystem::path(named).parent_path().string();
  } else {
    std::string settings = mapPath(INIPATH.clip());
    if (!settings.empty() && settings.back() != '/') settings += '/';
    folder_ = settings + "Help";
  }
}

void tagHTMLHelp::SetTopic(std::string_view topic) { topic_ = std::string(clipView(topic)); }

std::string tagHTMLHelp::TopicTarget(std::string_view topic) const {
  std::string page(clipView(topic));
  std::string place;
  // The "#" part is set aside first so that the ending and the file are tested on the page name
  // alone.
  if (const auto hash = page.find('#'); hash != std::string::npos) {
    place = page.substr(hash);
    page.erase(hash);
  }
  std::replace(page.begin(), page.end(), '\\', '/');
  if (page.empty()) return {};
  const std::string lower = [&] {
    std::string l = page;
    for (char& c : l)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return l;
  }();
  // The lower-case copy serves only this test; the page keeps its own case. A name with a "/" but
  // no such ending is used as it stands.
  const bool isPage = lower.size() > 4 && (lower.ends_with(".htm") || lower.ends_with(".html"));
  if (!isPage && page.find('/') == std::string::npos) page = "html/" + page + ".htm";

  if (const std::string base = helpBase(); !base.empty()) {
    // Any ".." is refused, even inside a name. Whether the page exists is not checked for web
    // addresses.
    if (page.find("..") != std::string::npos) return {};
    return base + "/" + page + place;
  }
  // A local page must lie inside the help folder and exist. It is returned without its "#" part.
  const auto file = pathInside(folder_, page);
  if (!file || !EXISTS(*file)) return {};
  return *file;
}

bool tagHTMLHelp::ShowTopic(std::string_view topic) {
  const std::string wanted = clipView(topic).empty() ? topic_ : std::string(clipView(topic));
  const std::string target = TopicTarget(wanted);
  if (target.empty()) {
    tell(wanted.empty() ? std::string("There is no help for this window.")
                        : "The help topic " + wanted + " is not available.",
         "Help");
    return false;
  }
  open(target);
  return true;
}

abc::Level tagHTMLHelp::TakeEvent() {
  ui::Window* w = ui::topWindowOrNull();
  if (!w) return abc::Level::Benign;
  const ui::EventInfo& ev = w->event();
  if (ui::KEY::base(ev.key) != ui::KEY::F1 || ui::KEY::modifiers(ev.key) != 0) return abc::Level::Benign;
  // Answers Notify without opening anything; the topic opens on AlertKey alone, so a press that
  // raises both events shows it once.
  if (ev.event == ui::EVENT::PreAlertKey) return abc::Level::Notify;
  if (ev.event == ui::EVENT::AlertKey) {
    ShowTopic();
    return abc::Level::Notify;
  }
  return abc::Level::Benign;
}

void tagHTMLHelp::SetAlerts() {
  if (ui::Window* w = ui::topWindowOrNull()) w->alert(ui::KEY::F1);
}

// The folder stays set, so after this a new SetTopic is enough for F1 to work again.
void tagHTMLHelp::Kill() { topic_.clear(); }

}  // namespace crv
