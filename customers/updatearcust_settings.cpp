// What the customer form reads around the customer: the user's rights, the user-defined
// labels (read at opening, written with the customer), the company's sales-order caption and
// the tab marks.
#include <algorithm>
#include <string>
#include <string_view>

#include "customers/updatearcust_form.h"
#include "platform/suite/crvdata/globals.h"

namespace crv::ar::custform {

using namespace crv::ui;
using abc::FileManager;

// The first SYSTEMS record into its buffer; false when there is none.
bool readCompany() {
  FileManager& m = access(SYSTEMS);
  if (m.UseFile() != Level::Benign) return false;
  db::SET(SYS.KEYRECORDID);
  if (m.TryNext() != Level::Benign) {
    db::CLEAR(SYS);
    clearError();
    return false;
  }
  return true;
}

Str<40>* userDefField(int n) {
  Str<40>* u[kUserFields] = {&USD.U1, &USD.U2,  &USD.U3,  &USD.U4,  &USD.U5,  &USD.U6,  &USD.U7, &USD.U8,
                             &USD.U9, &USD.U10, &USD.U11, &USD.U12, &USD.U13, &USD.U14, &USD.U15};
  return u[n - 1];
}

// ---- user rights, labels, capitalisation, captions --------------------------------------------

void CustomerForm::ApplyUserRights() {
  // The user's own row decides; without it the user gets the least rights.
  std::string tabs(kSteps, '0');
  USR.UserID = USERID;
  if (access(USERFILE).TryFetch(USR.KEYUSERID) == Level::Benign) {
    tabs = USR.CustomerTabs.str();
  } else {
    // No stale rights stay behind in the buffer either.
    db::CLEAR(USR);
    clearError();
  }
  for (int t = 1; t <= kSteps; ++t) {
    const bool hidden = static_cast<std::size_t>(t) <= tabs.size() && tabs[static_cast<std::size_t>(t - 1)] == '0';
    W["?Tab:" + std::to_string(t)].hide(hidden);
  }
}

void CustomerForm::ReadLabels() {
  FileManager& m = access(USERDEF);
  db::CLEAR(USD);
  USD.File = "ARCust";
  if (m.TryFetch(USD.KEYFILE) != Level::Benign) {
    const int code = ERRORCODE();
    db::CLEAR(USD);
    if (code == Err::RecordNotFound) {
      // A view writes nothing: the labels simply start blank.
      if (!ForRequest(ViewRecord)) {
        if (m.PrimeRecord() != Level::Benign) {
          MESSAGE("Error Priming UserDef");
        } else {
          USD.File = "ARCust";
          if (m.TryInsert() != Level::Benign) MESSAGE("Error Adding UserDef");
        }
      }
    } else {
      MESSAGE(ERROR() + " Getting UserDef.");
    }
    db::CLEAR(USD);
    USD.File = "ARCust";
  }
  clearError();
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

void CustomerForm::WriteLabels() {
  if (Labels == LabelsAtOpen) return;
  FileManager& m = access(USERDEF);
  db::CLEAR(USD);
  USD.File = "ARCust";
  const bool exists = m.TryFetch(USD.KEYFILE) == Level::Benign;
  if (!exists) {
    db::CLEAR(USD);
    USD.File = "ARCust";
  }
  // Only the labels this user edited: another user's edits of the others stay.
  for (int n = 1; n <= kUserFields; ++n) {
    const std::size_t i = static_cast<std::size_t>(n - 1);
    if (Labels[i] != LabelsAtOpen[i].view()) *userDefField(n) = Labels[i];
  }
  if (exists ? m.TryUpdate() == Level::Benign : m.TryInsert() == Level::Benign) LabelsAtOpen = Labels;
  clearError();
}

// ---- tab marks ----------------------------------------------------------------------------------

namespace {

void mark(Window& w, std::string_view id, bool bold) { w[id].fontStyle(bold ? FONT::Bold : FONT::Regular); }

// A row of a key whose leading part is the customer id exists.
template <class Rec>
bool customerHasRows(Rec& buffer, const db::Key& key, Long& idField, Long id) {
  FileManager& m = access(db::File(buffer));
  if (m.UseFile() != Level::Benign) return false;
  // The lists keep their highlighted rows in these buffers.
  const Rec kept = buffer;
  db::CLEAR(buffer);
  idField = id;
  db::SET(key, key);
  const bool found = m.TryNext() == Level::Benign && idField == id;
  clearError();
  buffer = kept;
  return found;
}

}  // namespace

void CustomerForm::SetOpeningTabMarks() {
  const Long id = ARC.CustomerID;
  bool anyInvoice = false;
  bool openInvoice = false;
  {
    FileManager& m = access(db::File(ARI1));
    if (m.UseFile() == Level::Benign) {
      db::CLEAR(ARI1);
      ARI1.CustomerID = id;
      db::SET(ARI1.KEYCUSTOMERID, ARI1.KEYCUSTOMERID);
      while (m.TryNext() == Level::Benign && ARI1.CustomerID == id) {
        anyInvoice = true;
        const Decimal ret =
            ARI1.Retention.value() - (ARI1.RetentionBillingsApplied.value() + ARI1.RetentionReconciled.value());
        if (!(ARI1.Amount.value() - ARI1.AmountReconciled.value()).isZero() || !ret.isZero()) {
          openInvoice = true;
          break;
        }
      }
      clearError();
    }
  }
  mark(W, "?Tab:5", anyInvoice);
  mark(W, "?HistTab:2", anyInvoice);
  mark(W, "?HistTab:1", openInvoice);
  mark(W, "?HistTab:3", customerHasRows<ARRCPT_Rec>(ARR, ARR.KEYCUSTOMERID, ARR.CustomerID, id));
  mark(W, "?HistTab:4", customerHasRows<ORHEADER_Rec>(ORH, ORH.KEYCUSTOMERID, ORH.CustomerID, id));
  mark(W, "?HistTab:5", customerHasRows<ORQHEAD_Rec>(ORQH, ORQH.KEYCUSTOMERID, ORQH.CustomerID, id));
}

void CustomerForm::SetRefreshTabMarks() {
  const Long id = ARC.CustomerID;
  mark(W, "?Tab:7", Attachments.Any(id));
  mark(W, "?Tab:4", customerHasRows<NOTES_Rec>(NOTE, NOTE.KEYCUSTOMERID, NOTE.CustomerID, id));
  mark(W, "?Tab:6", customerHasRows<ARSHIPTO_Rec>(ARS, ARS.KEYCUSTOMERID, ARS.CustomerID, id));
}

}  // namespace crv::ar::custform
