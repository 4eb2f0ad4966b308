/*
 * Prints addresses on envelopes or label sheets, for one record or for the members of a group.
 * ReportFilter names the table and id, or the group, and envelopeAddresses turns that into a list
 * before any window opens. BROWSEENVELOPE shows the list and collects the form, the return address
 * choice and the first label, then print lays out one band and prints it once per address. The
 * band's text comes from a variable that print changes before each PRINT. Tables are read through
 * buffers kept apart from the callers' records.
 */
#include "platform/suite/crvmisc/envelope.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/abc/window.h"
#include "platform/db/file.h"
#include "platform/report/layout.h"
#include "platform/report/report.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ap/apvendor.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arshipto.h"
#include "platform/suite/crvdata/cm/cmmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/keepcall.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/printkit.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window.h"

namespace crv {

namespace {

using abc::Level;

constexpr std::string_view kCaption = "Print Envelope / Label";

// An address from its parts, blank parts left out.
EnvelopeAddress addressOf(const std::string& name, const std::string& contact, const std::string& line1,
                          const std::string& line2, const std::string& city, const std::string& state,
                          const std::string& zip) {
  EnvelopeAddress a;
  a.name = name;
  auto add = [&a](const std::string& s) {
    if (!s.empty()) a.lines.push_back(s);
  };
  add(name);
  // A contact equal to the name, whatever the case, is left out so that a person is not printed
  // twice.
  if (UPPER(contact) != UPPER(name)) add(contact.empty() ? contact : "Attn: " + contact);
  add(line1);
  add(line2);
  // Separators go in only after something: "Reno", "NV", "89501" give "Reno, NV  89501", and
  // without a city the line starts at "NV".
  std::string last = city;
  if (!state.empty()) last += (last.empty() ? "" : ", ") + state;
  if (!zip.empty()) last += (last.empty() ? "" : "  ") + zip;
  add(last);
  return a;
}

// The record with this id: the caller's buffer when it holds it, else read into a buffer of
// our own (static: the table layer keeps a file state per buffer).
template <class Rec, class Id, class KeyOf, class Make>
bool lookUp(Rec& callers, Id Rec::*idField, KeyOf keyOf, Long id, Make make, std::vector<EnvelopeAddress>& out) {
  // A match uses the buffer as it stands, including values not yet saved. Id 0 is excluded because
  // a cleared buffer would match it.
  if (callers.*idField == static_cast<Id>(id) && id != 0) {
    out.push_back(make(callers));
    return true;
  }
  static thread_local Rec own;
  const db::File f(own);
  const bool wasOpen = db::isOpen(f);
  // A file that cannot be opened counts as not found, and the caller gets no address.
  if (!wasOpen && !OPEN(f)) return false;
  CLEAR(own);
  own.*idField = static_cast<Id>(id);
  const bool found = GET(f, keyOf(own));
  // Closes only what was opened here, since the thread's buffer may already have been open before
  // the call.
  if (!wasOpen) CLOSE(f);
  if (found) out.push_back(make(own));
  return found;
}

// Chooses the table, its id field, its key and the way its fields make an address. Names are
// compared without case, some tables have a second name, and an unknown name adds nothing and
// answers false.
bool addressFor(const std::string& table, Long id, std::vector<EnvelopeAddress>& out) {
  const std::string t = UPPER(table);
  if (t == "ARCUST" || t == "CUSTOMER") {
    return lookUp(
        ARC, &ARCUST_Rec::CustomerID, [](ARCUST_Rec& r) { return db::Key(r.KEYCUSTOMERID); }, id,
        [](const ARCUST_Rec& r) {
          return addressOf(r.CustomerName.clip(), r.Contact.clip(), r.Address.clip(), r.Address2.clip(),
                           r.City.clip(), r.State.clip(), r.Zip.clip());
        },
        out);
  }
  if (t == "ARSHIPTO" || t == "SHIPTO") {
    return lookUp(
        ARS, &ARSHIPTO_Rec::RecordID, [](ARSHIPTO_Rec& r) { return db::Key(r.KEYRECORDID); }, id,
        [](const ARSHIPTO_Rec& r) {
          return addressOf(r.Name.clip(), r.Contact.clip(), r.Address1.clip(), r.Address2.clip(), r.City.clip(),
                           r.State.clip(), r.Zip.clip());
        },
        out);
  }
  if (t == "CMMASTER" || t == "CONTACT") {
    return lookUp(
        CMM, &CMMASTER_Rec::RecordID, [](CMMASTER_Rec& r) { return db::Key(r.KEYRECORDID); }, id,
        [](const CMMASTER_Rec& r) {
          return addressOf(r.Name.clip(), r.Contact.clip(), r.Address1.clip(), r.Address2.clip(), r.City.clip(),
                           r.State.clip(), r.Zip.clip());
        },
        out);
  }
  if (t == "APVENDOR") {
    return lookUp(
        APV, &APVENDOR_Rec::VendorID, [](APVENDOR_Rec& r) { return db::Key(r.KEYVENDORID); }, id,
        [](const APVENDOR_Rec& r) {
          return addressOf(r.VendorName.clip(), r.Contact.clip(), r.Address.clip(), r.Address2.clip(),
                           r.City.clip(), r.State.clip(), r.Zip.clip());
        },
        out);
  }
  if (t == "PREMP") {
    return lookUp(
        PRE, &PREMP_Rec::EmployeeID, [](PREMP_Rec& r) { return db::Key(r.KEYEMPLOYEEID); }, id,
        [](const PREMP_Rec& r) {
          // Employees have no contact, so the empty argument leaves out the "Attn:" line.
          return addressOf(r.FullName.clip(), {}, r.Address1.clip(), r.Address2.clip(), r.City.clip(),
                           r.State.clip(), r.Zip.clip());
        },
        out);
  }
  return false;
}

// The company's return address (the first SYSTEMS row).
std::vector<std::string> returnAddress() {
  static thread_local SYSTEMS_Rec settings;
  std::vector<std::string> lines;
  const db::File f(settings);
  const bool wasOpen = db::isOpen(f);
  if (!wasOpen && !OPEN(f)) return lines;
  CLEAR(settings);
  SET(f);
  if (NEXT(f)) {
    // The global company name wins over the stored one, which is used only when the global is
    // blank.
    const std::string name = COMPANYNAME.blank() ? settings.CompanyName.clip() : COMPANYNAME.clip();
    lines = addressOf(name, {}, settings.Address1.clip(), settings.Address2.clip(), settings.City.clip(),
                      settings.State.clip(), settings.Zip.clip())
                .lines;
  }
  if (!wasOpen) CLOSE(f);
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += (out.empty() ? "" : "\n") + l;
  return out;
}

// ---- the prints ---------------------------------------------------------------------------------

enum Form : Byte { Envelope = 1, Labels = 2 };

// Avery 5160: three across, ten down, 2 5/8 by 1 inch on letter paper.
constexpr int kLabelColumns = 3, kLabelRows = 10;
// Thousandths of an inch. The pitch exceeds the label width by 125, the gap between columns; rows
// touch. The third column ends at 188 + 2 * 2750 + 2625 = 8313, within the 8500 of the sheet.
constexpr int32_t kLabelWidth = 2625, kLabelHeight = 1000, kLabelPitch = 2750, kLabelLeft = 188, kLabelTop = 500;

bool print(const std::vector<EnvelopeAddress>& addresses, Byte form, bool withReturn, int startLabel) {
  report::Report rpt;
  report::Font font;
  font.family = "Arial";
  font.size = form == Envelope ? 12 : 10;
  // The text sources below hold references to this and to the return text, so both must be
  // declared outside the branches and live until the pages are made.
  std::string shown;
  std::string returned = withReturn ? joined(returnAddress()) : std::string();
  report::Id band = 0;
  if (form == Envelope) {
    rpt.title = "Envelopes";
    rpt.setPaper(report::paper::Envelope10);
    rpt.setOrientation(report::Orientation::Landscape);
    // The detail area and the band both cover the whole page, so the positions of the texts count
    // from the paper's corner.
    rpt.setDetailArea({0, 0, rpt.pageWidth(), rpt.pageHeight()});
    band = rpt.addFixedDetail("?ENVELOPE", {0, 0, rpt.pageWidth(), rpt.pageHeight()});
    report::Font small = font;
    small.size = 10;
    rpt.addText(band, "?ReturnAddress", {400, 350, 3500, 1000}, report::Source::function([&returned] {
                  return Value(returned);
                }), false)
        .font = small;
    rpt.addText(band, "?Address", {4200, 1700, 5000, 1600},
                report::Source::function([&shown] { return Value(shown); }), false)
        .font = font;
  } else {
    rpt.title = "Labels";
    rpt.setPaper(report::paper::Letter);
    rpt.setDetailArea({0, 0, rpt.pageWidth(), rpt.pageHeight()});
    band = rpt.addFixedDetail("?LABEL", {kLabelLeft, kLabelTop, kLabelWidth, kLabelHeight});
    // The text box is smaller than the label on every side, which keeps print off the cut edges.
    rpt.addText(band, "?Address", {150, 100, kLabelWidth - 250, kLabelHeight - 150},
                report::Source::function([&shown] { return Value(shown); }), false)
        .font = font;
  }

  report::ReportRun run(rpt);
  run.setPageNamer([](int) { return miscprint::pageName("Envelope"); });
  // Turns the label number, 1 to 30, into a slot from 0 to 29 and pulls anything outside into
  // range, so a used sheet can be started part way.
  int slot = form == Labels ? std::clamp(startLabel, 1, kLabelColumns * kLabelRows) - 1 : 0;
  for (const EnvelopeAddress& a : addresses) {
    shown = joined(a.lines);
    if (form == Labels) {
      // Tested before printing and not after, so a sheet that is exactly full does not bring an
      // empty one behind it. Starting at label 30 with two addresses prints slot 29, ends the page
      // and goes on at slot 0.
      if (slot == kLabelColumns * kLabelRows) {
        run.ENDPAGE();
        slot = 0;
      }
      // Slots run across and then down: slot 4 is column 1, row 1, at left 188 + 2750 = 2938 and
      // top 500 + 1000 = 1500.
      rpt.setPosition(band, kLabelLeft + (slot % kLabelColumns) * kLabelPitch,
                      kLabelTop + (slot / kLabelColumns) * kLabelHeight);
      ++slot;
    }
    // A refused print ends the loop; the test of run.ok() after it decides whether the user sees
    // an error.
    if (!run.PRINT(band)) break;
    // Each envelope is a page of its own, while labels share a page until it is full.
    if (form == Envelope) run.ENDPAGE();
  }
  // close is called only on a run that is still good, and its failure is reported in the same way.
  // Nothing goes to the preview or printer until both have succeeded.
  if (!run.ok() || !run.close()) {
    ui::MESSAGE("The envelopes or labels could not be printed.|" + run.error(), std::string(kCaption),
                ui::ICON::Exclamation);
    return false;
  }
  miscprint::previewOrPrint(rpt, run.takePages());
  return true;
}

struct AddressRow {
  Str<50> Name;
  Str<100> Street;
  Str<60> City;
};

}  // namespace

std::vector<EnvelopeAddress> envelopeAddresses() {
  std::vector<EnvelopeAddress> out;
  // The first 10 characters hold the table name and the rest the id: "ARCUST", four blanks and
  // "125" mean customer 125.
  const std::string given = ReportFilter.str();
  const std::string table(clipView(given.substr(0, std::min<std::size_t>(10, given.size()))));
  if (UPPER(table) == "CMGROUP") {
    // Queue entries count from 1. A member without an entity type is looked up in CMMaster, and
    // one that cannot be found is skipped because the result is not tested.
    for (int i = 1; i <= GLOGroupQue.RECORDS(); ++i) {
      const GroupMemberEntry& m = GLOGroupQue.entry(i);
      addressFor(m.EntityType.clip().empty() ? "CMMaster" : m.EntityType.clip(), m.EntityID, out);
    }
    return out;
  }
  const std::string idText = given.size() > 10 ? given.substr(10) : std::string();
  const Long id = static_cast<Long>(Decimal::fromText(std::string(clipView(idText))).toInt64());
  // An id of 0 means no record, so the list stays empty and the caller reports that there is
  // nothing to print.
  if (id != 0) addressFor(table, id, out);
  return out;
}

void BROWSEENVELOPE() {
  KeepCallGlobals kept;
  const std::vector<EnvelopeAddress> addresses = envelopeAddresses();
  if (addresses.empty()) {
    ui::MESSAGE("There is no address to print.", std::string(kCaption), ui::ICON::Information);
    return;
  }
  Queue<AddressRow> rows;
  for (const EnvelopeAddress& a : addresses) {
    AddressRow& r = rows.buffer();
    // The queue has one buffer for all rows, so it is reset before each address to keep out values
    // from the row before.
    r = AddressRow{};
    r.Name = a.name;
    // The lines between the name and the city line, on one line.
    std::string street;
    // Written as i + 1 < size because size - 1 would wrap round on an empty list. With four lines,
    // indexes 1 and 2 are joined by a comma.
    for (std::size_t i = 1; i + 1 < a.lines.size(); ++i) street += (street.empty() ? "" : ", ") + a.lines[i];
    r.Street = street;
    // A single line is already shown as the name, so it is not repeated as the city.
    r.City = a.lines.size() > 1 ? a.lines.back() : std::string();
    rows.ADD();
  }
  ui::QueueSource<AddressRow> source(rows);
  source.field(&AddressRow::Name).field(&AddressRow::Street).field(&AddressRow::City);
  Byte form = Envelope;
  Byte withReturn = 1;
  Long startLabel = 1;

  ui::Window w("BROWSEENVELOPE", std::string(kCaption));
  w.at(0, 0, 320, 176).center();
  w.list("?List").at(4, 4, 312, 90).from(source).columns({
      ui::Col("Name", 100).pic("@s50"),
      ui::Col("Address", 120).pic("@s100"),
      ui::Col("City", 90).pic("@s60"),
  });
  ui::Control& option = w.option("?Form", "Print On", form).at(4, 100, 150, 40);
  w.within(option, [&] {
    w.radio("?Form:Envelope", "&Envelopes (#10)", Value(static_cast<int>(Envelope))).at(10, 112);
    w.radio("?Form:Labels", "&Labels (Avery 5160)", Value(static_cast<int>(Labels))).at(10, 124);
  });
  w.check("?ReturnAddress", "Print &Return Address", withReturn).at(164, 110);
  w.prompt("?StartLabel:Prompt", "Start at La&bel:").at(164, 126);
  // The upper limit is the number of labels on a sheet, the same product print clamps to.
  w.spin("?StartLabel", startLabel, "@n2", Value(1), Value(kLabelColumns * kLabelRows)).at(224, 124, 30, 10);
  w.button("?Print", "&Print").at(212, 154, 50, 14).def();
  w.button("?Close", "&Close").at(266, 154, 50, 14);

  struct ThisWindowClass : abc::WindowManager {
    ui::Window& win;
    const std::vector<EnvelopeAddress>& addresses;
    Byte& form;
    Byte& withReturn;
    Long& startLabel;
    ThisWindowClass(ui::Window& w, const std::vector<EnvelopeAddress>& a, Byte& f, Byte& r, Long& s)
        : win(w), addresses(a), form(f), withReturn(r), startLabel(s) {}

    void showChoices() {
      // The return address belongs to envelopes and the starting label to label sheets, so the
      // choice that does not apply is greyed out. Called once the window is open and again
      // whenever the form changes.
      win["?ReturnAddress"].disable(form != Envelope);
      win["?StartLabel"].disable(form != Labels);
      win["?StartLabel:Prompt"].disable(form != Labels);
    }
    Level Init() override {
      abc::errorsInUse().SetProcedureName("BROWSEENVELOPE");
      Level rv = WindowManager::Init();
      // A failed base Init is passed on before the window is opened.
      if (rv != Level::Benign) return rv;
      CancelControl = win.feq("?Close");
      Open(win);
      win["?List"].setSelected(1);
      showChoices();
      return Level::Benign;
    }
    Level TakeAccepted() override {
      const int f = ui::ACCEPTED();
      if (f == win.feq("?Form")) {
        showChoices();
      } else if (f == win.feq("?Print")) {
        // Comes before print so that the choices it is given are the ones now on the screen.
        Update();
        // Only a successful print completes the request; after a failure print has already shown
        // its message and no response is set.
        if (print(addresses, form, withReturn != 0, static_cast<int>(startLabel))) SetResponse(RequestCompleted);
        return Level::Notify;
      }
      return WindowManager::TakeAccepted();
    }
  } ThisWindow(w, addresses, form, withReturn, startLabel);

  ThisWindow.Run();
}

}  // namespace crv
