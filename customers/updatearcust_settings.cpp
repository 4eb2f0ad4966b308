// What the customer form reads around the customer: the user's rights, the user-defined
// labels (read at opening, written with the customer), the company's sales-order caption and
// the tab marks.
#include <algorithm>
#include <string>
#include <string_view>

#include "frame/userrights.h"
#include "customers/updatearcust_form.h"
#include "platform/db/rows.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/ar/arshipto.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/or/orqhead.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userdef.h"
#include "platform/suite/crvdata/sys/userfile.h"

namespace crv::ar::custform {

using namespace crv::ui;
using abc::FileManager;

// The first SYSTEMS record into its buffer; false when there is none.
bool readCompany() {
  const db::Read r = db::first(SYS, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
  if (r.failed()) MESSAGE(r.error + " Reading Systems");
  if (!r) db::CLEAR(SYS);
  return static_cast<bool>(r);
}

Str<40>* userDefField(int n, USERDEF_Rec& row) {
  Str<40>* u[kUserFields] = {&row.U1, &row.U2,  &row.U3,  &row.U4,  &row.U5,  &row.U6,  &row.U7, &row.U8,
                             &row.U9, &row.U10, &row.U11, &row.U12, &row.U13, &row.U14, &row.U15};
  return u[n - 1];
}

// ---- user rights, labels, capitalisation, captions --------------------------------------------

void CustomerForm::ApplyUserRights() {
  // The user's own row decides; without it the user gets the least rights, and no stale
  // rights stay behind in the buffer either.
  std::string tabs(kSteps, '0');
  const db::Read r = readOwnUser(USR);
  if (r.failed()) MESSAGE(r.error + " Reading UserFile");
  if (r) tabs = USR.CustomerTabs.str();
  for (int t = 1; t <= kSteps; ++t) {
    const bool hidden = static_cast<std::size_t>(t) <= tabs.size() && tabs[static_cast<std::size_t>(t - 1)] == '0';
    W["?Tab:" + std::to_string(t)].hide(hidden);
  }
}

void CustomerForm::ReadLabels() {
  const db::Read r = db::find(USD, &USERDEF_Rec::KEYFILE, [](USERDEF_Rec& k) { k.File = "ARCust"; });
  if (!r) {
    db::CLEAR(USD);
    USD.File = "ARCust";
    if (r.failed()) {
      MESSAGE(r.error + " Getting UserDef.");
    } else if (!ForRequest(ViewRecord)) {
      // A view writes nothing: the labels simply start blank.
      USERDEF_Rec row = USD;
      if (db::add(row).failed()) MESSAGE("Error Adding UserDef");
    }
  }
  for (int n = 1; n <= kUserFields; ++n) Labels[static_cast<std::size_t>(n - 1)] = *userDefField(n);
  LabelsAtOpen = Labels;
}

void CustomerForm::ShowLabels() {
  for (int n = 1; n <= kUserFields; ++n) {
    W[userDefLabel(n)].hide(!EditPrompts);
    W[userDefText(n)].hide(EditPrompts != 0);
  }
}

std::string salesOrderCaption(std::string_view name) {
  const std::string n = CLIP(name);
  if (n.empty()) return "Sales Orders";
  if (n.back() == 'S' || n.back() == 's') return n;
  const bool lower = std::any_of(n.begin(), n.end(), [](char ch) { return ch >= 'a' && ch <= 'z'; });
  return n + (lower ? "s" : "S");
}

void CustomerForm::SetSalesOrderCaption() {
  readCompany();
  W["?HistTab:4"].text(salesOrderCaption(SYS.SalesOrderName.view()));
}

// Inside the customer's save: false (the save is taken back) when the labels could not be
// written.
bool CustomerForm::WriteLabels() {
  if (writeUserCaptions("ARCust", Labels, LabelsAtOpen).failed()) {
    access(USERDEF).ReportError(" Saving UserDef");
    return false;
  }
  LabelsAtOpen = Labels;
  return true;
}

// ---- tab marks ----------------------------------------------------------------------------------

namespace {

void mark(Window& w, std::string_view id, bool bold) { w[id].fontStyle(bold ? FONT::Bold : FONT::Regular); }

// A row of `key` whose leading part is the customer id exists. Read on a buffer of its own:
// the lists keep their highlighted rows in theirs. A database that fails is said.
template <class Rec, class K>
bool customerHasRows(K Rec::*key, Long Rec::*idField, Long id, const char* table) {
  Rec row;
  const db::Read r = db::first(row, key, [&](Rec& k) { k.*idField = id; }, [&](const Rec& x) { return x.*idField == id; });
  if (r.failed()) MESSAGE(r.error + " Reading " + table);
  return static_cast<bool>(r);
}

}  // namespace

void CustomerForm::SetOpeningTabMarks() {
  const Long id = ARC.CustomerID;
  bool anyInvoice = false;
  bool openInvoice = false;
  const db::Read r = db::forEach(
      &ARINV_Rec::KEYCUSTOMERID, [id](ARINV_Rec& k) { k.CustomerID = id; },
      [id](const ARINV_Rec& i) { return i.CustomerID == id; },
      [&](const ARINV_Rec& i) {
        anyInvoice = true;
        const Decimal ret = i.Retention.value() - (i.RetentionBillingsApplied.value() + i.RetentionReconciled.value());
        openInvoice = !(i.Amount.value() - i.AmountReconciled.value()).isZero() || !ret.isZero();
        return !openInvoice;
      });
  if (r.failed()) MESSAGE(r.error + " Reading ARInv");
  mark(W, "?Tab:5", anyInvoice);
  mark(W, "?HistTab:2", anyInvoice);
  mark(W, "?HistTab:1", openInvoice);
  mark(W, "?HistTab:3", customerHasRows(&ARRCPT_Rec::KEYCUSTOMERID, &ARRCPT_Rec::CustomerID, id, "ARRcpt"));
  mark(W, "?HistTab:4", customerHasRows(&ORHEADER_Rec::KEYCUSTOMERID, &ORHEADER_Rec::CustomerID, id, "ORHeader"));
  mark(W, "?HistTab:5", customerHasRows(&ORQHEAD_Rec::KEYCUSTOMERID, &ORQHEAD_Rec::CustomerID, id, "ORQHead"));
}

void CustomerForm::SetRefreshTabMarks() {
  const Long id = ARC.CustomerID;
  mark(W, "?Tab:7", Attachments.Any(id));
  mark(W, "?Tab:4", customerHasRows(&NOTES_Rec::KEYCUSTOMERID, &NOTES_Rec::CustomerID, id, "Notes"));
  mark(W, "?Tab:6", customerHasRows(&ARSHIPTO_Rec::KEYCUSTOMERID, &ARSHIPTO_Rec::CustomerID, id, "ARShipTo"));
}

}  // namespace crv::ar::custform
