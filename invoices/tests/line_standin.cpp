/*
 * Plays the clerk's part in the line form and the invoice-type choice. The replacements are plain
 * functions, so a test passes them lines and serial numbers through two static containers, emptied
 * whenever a LineStandIns is built; fill them after that.
 */
#include "invoices/tests/line_standin.h"

#include "frame/module.h"
#include "invoices/invoicemodule.h"
#include "platform/db/file.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/globals.h"

namespace entrytest {

using namespace crv;

namespace {

// Takes one queued line for each insert request; any other request, or an empty queue, answers as
// a cancel and writes nothing.
void addLine() {
  const Long request = GLOBALREQUEST;
  GLOBALREQUEST = 0;
  auto& q = LineStandIns::queue();
  if (request != InsertRecord || q.empty()) {
    GLOBALRESPONSE = RequestCancelled;
    return;
  }
  const LineToAdd l = q.front();
  q.pop_front();
  ARDB.ItemID = l.item;
  ARDB.Description = l.description;
  ARDB.Quantity = 1;
  ARDB.UnitPrice = l.amount;
  ARDB.Amount = l.amount;
  ARDB.Taxable = l.taxable ? 1 : 0;
  ARDB.GLAccount = "4000";
  if (l.relieve) {
    ARDB.RelieveInventory = 1;
    ARDB.LocationID = "MAIN";
    ARDB.BinID = "A1";
  }
  // The invoice form picks the number beforehand and leaves it here; the line is only stored under
  // it.
  ARDB.SequenceNo = ar::INVMOD.NextSequenceNo;
  GLOBALRESPONSE = ADD(ARDETB) ? RequestCompleted : RequestCancelled;
  if (auto sold = LineStandIns::serials().find(l.description); sold != LineStandIns::serials().end())
    ar::INVMOD.SerialNumbersText = sold->second;
}

void chooseTrade() {
  ar::INVMOD.InvoiceType = 0;
  ar::INVMOD.InvoiceTypeCancelled = 0;
}

}  // namespace

std::deque<LineToAdd>& LineStandIns::queue() {
  static std::deque<LineToAdd> q;
  return q;
}

std::map<std::string, std::string>& LineStandIns::serials() {
  static std::map<std::string, std::string> m;
  return m;
}

LineStandIns::LineStandIns()
    : line_(abc::makeExport("UpdateARDetail", &addLine)), type_(abc::makeExport("SelectInvBill", &chooseTrade)) {
  queue().clear();
  serials().clear();
}

}  // namespace entrytest
