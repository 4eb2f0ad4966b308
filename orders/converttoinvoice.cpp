/*
 * Turns the shipped but unbilled part of a sales order into an invoice. A small window takes the
 * date and batch; proceed() then gathers lines and bundles, settles the customer, fills a
 * NewInvoice in memory and opens the invoice form on it through handedInvoice. The form's save
 * calls writeWith, which compares the order with the values read earlier and then marks units,
 * lines, bundles and header. ORH must hold the order on entry; ORDMOD.InvoiceAdded and the
 * window's response carry the outcome back. writeWith captures locals of proceed() by reference,
 * so it may run only while proceed() is waiting for the form.
 */
#include <string>
#include <vector>

#include "frame/module.h"
#include "frame/newinvoice.h"
#include "frame/procedurewindow.h"
#include "orders/orderdata.h"
#include "orders/orderprocs.h"
#include "orders/orderwork.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/inpurch.h"
#include "platform/suite/crvdata/in/inserial.h"
#include "platform/suite/crvdata/or/orashd.h"
#include "platform/suite/crvdata/or/ordetail.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;

// Is there still something of this quantity to bill, in the direction it was ordered?
bool unbilled(double ordered, double billed) { return ordered >= 0 ? ordered - billed > 0 : ordered - billed < 0; }
// Tells whether a line is billed in full, for returns as well. Ordered 10 and billed 10 is
// reached; ordered -3 and billed -1 is not, as -1 is still above -3. A line ordered at zero is
// reached at once.
bool reached(double ordered, double billed) { return ordered >= 0 ? billed >= ordered : billed <= ordered; }

// Holds the window and the whole conversion. ThisWindow is declared after QuickWindow, which its
// base class receives on construction.
class Conversion {
 public:
  // The batch list is bound to ORDMOD.BatchID, so the chosen number is available outside this
  // class as well, and an earlier choice is still there when the window opens.
  Conversion() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 240, 80).icon("so.ico");
    w.prompt("?InvoiceDate:Prompt", "Invoice Date").at(8, 8);
    w.entry("?InvoiceDate", InvoiceDate, "@d1").at(80, 8, 50, 10);
    w.prompt("?BatchID:Prompt", "AR Invoice Batch").at(8, 24);
    w.dropList("?BatchID", ORDMOD.BatchID).at(80, 24, 150, 10);
    w.button("?Proceed", "Proceed").at(100, 60, 45, 14).def();
    w.button("?Cancel", "Cancel").at(150, 60, 45, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // Builds the drop list as one string. Each entry is the text to show followed by |# and the
  // value to store, so batch 12 named March becomes 12  March|#12 and choosing it puts 12 into the
  // bound field.
  void batches() {
    std::string items;
    db::forEach(
        &ARBATCH_Rec::KEYBATCHID, [](ARBATCH_Rec&) {}, [](const ARBATCH_Rec&) { return true; },
        [&](const ARBATCH_Rec& b) {
          if (!items.empty()) items += "|";
          items += std::to_string(b.BatchID) + "  " + b.Description.clip() + "|#" + std::to_string(b.BatchID);
        });
    QuickWindow["?BatchID"].from(items);
  }

  // The serial numbers of the units sold on the order line, as the text line that names them
  // (empty when the item is not serial-numbered or no unit is linked).
  static std::string serialText(Long orderLine, const std::string& item) {
    // Reads the units while they are still linked to the order line, so it must run before
    // moveSerials() changes that link.
    INMASTER_Rec m;
    if (!db::find(m, &INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& k) { k.ItemID = item; }) || !m.Serialized) return {};
    std::string serials;
    int count = 0;
    db::forEach(
        &INPURCH_Rec::KEYITEMID, [&](INPURCH_Rec& k) { k.ItemID = item; },
        [&](const INPURCH_Rec& u) { return u.ItemID.clip() == item; },
        [&](const INPURCH_Rec& u) {
          if (u.Status.clip() != "S" || u.SaleLink != orderLine) return;
          INSERIAL_Rec s;
          // A unit without a serial record is left out of the text, although moveSerials() still
          // moves it.
          if (!db::find(s, &INSERIAL_Rec::KEYSERIALID, [&](INSERIAL_Rec& k) { k.SerialID = u.SerialID; })) return;
          serials += (serials.empty() ? "" : "  ") + s.SerialNumber.clip();
          ++count;
        });
    if (!count) return {};
    // One unit gives Serial Number: A1, two give Serial Numbers: A1  A2. The text is cut at 1000
    // characters.
    return ((count > 1 ? "Serial Numbers: " : "Serial Number: ") + serials).substr(0, 1000);
  }

  // The units sold on the order line move to the invoice line; the failure's text, or empty.
  static std::string moveSerials(Long orderLine, Long invoiceLine, const std::string& item) {
    const db::Read r = db::updateEach(
        &INPURCH_Rec::KEYITEMID, [&](INPURCH_Rec& k) { k.ItemID = item; },
        [&](const INPURCH_Rec& u) { return u.ItemID.clip() == item; },
        [&](INPURCH_Rec& u) {
          // Only units marked S and linked to this order line are moved; returning false leaves
          // the others unwritten. The status and the link change together, so a unit that has
          // moved no longer matches the order line.
          if (u.Status.clip() != "S" || u.SaleLink != orderLine) return false;
          u.Status = "I";
          u.SaleLink = invoiceLine;
          return true;
        });
    return r.failed() ? r.error + " Saving INPurch" : std::string();
  }

  // The freight and miscellaneous charges the order's invoices (posted or not, `except` left
  // out) already carry: a later partial conversion charges only what is left of them.
  struct Charged {
    Decimal freight, misc;
    // Lets the save compare the charges read when the invoice was prepared with those on file at
    // that moment.
    bool operator==(const Charged&) const = default;
  };
  // Adds up freight and miscellaneous charges over both invoice tables, looking only at the
  // customer's invoices that name this order. The exception is tested in ARINVB alone, because
  // that is the table the new invoice is written to.
  static Charged chargedSoFar(Long order, Long customer, Long except) {
    Charged c;
    if (customer == 0) return c;  // a walk-in buyer's first invoice makes the customer
    db::forEach(
        &ARINVB_Rec::KEYCUSTOMERID, [customer](ARINVB_Rec& k) { k.CustomerID = customer; },
        [customer](const ARINVB_Rec& i) { return i.CustomerID == customer; },
        [&](const ARINVB_Rec& i) {
          if (i.ORHID != order || i.InvoiceID == except) return;
          c.freight += Decimal(i.Freight);
          c.misc += Decimal(i.MiscCharge);
        });
    db::forEach(
        &ARINV_Rec::KEYCUSTOMERID, [customer](ARINV_Rec& k) { k.CustomerID = customer; },
        [customer](const ARINV_Rec& i) { return i.CustomerID == customer; },
        [&](const ARINV_Rec& i) {
          if (i.ORHID != order) return;
          c.freight += Decimal(i.Freight);
          c.misc += Decimal(i.MiscCharge);
        });
    return c;
  }
  // With 50.00 on the order and 30.00 already charged, 20.00 is left. If 60.00 was charged, the
  // result is 0, so an invoice never carries a negative charge from here.
  static Decimal leftOf(const Decimal& whole, const Decimal& charged) {
    const Decimal left = whole - charged;
    return left > Decimal(0) ? left : Decimal(0);
  }

  // An invoice line from an order line (or a bundle's component), followed by the text line
  // naming its serial numbers.
  static void addLine(std::vector<ARDETB_Rec>& to, ARDETB_Rec d, const ORDETAIL_Rec& from) {
    // The caller has already set quantity, price and amount in d; the item, the link to the order
    // line and the stock fields are added here. ORDID is what the save later uses to find the
    // units to move.
    d.ItemID = from.ItemID;
    // A text line shows its text in the invoice's line list, as the invoice's own text lines do.
    d.Description = from.TextFlag ? from.Text.clip().substr(0, 150) : from.Description.clip();
    d.UnitName = from.UnitName;
    d.ORDID = from.DetailID;
    // Only a line with a location takes goods out of stock, so text lines and lines without a
    // location leave the stock fields alone.
    if (!from.TextFlag && !from.LocationID.blank()) {
      d.RelieveInventory = 1;
      d.LocationID = from.LocationID;
      d.BinID = from.BinID;
    }
    to.push_back(d);
    if (from.TextFlag) return;
    const std::string serials = serialText(from.DetailID, from.ItemID.clip());
    if (serials.empty()) return;
    // The serial line is a separate text line without ORDID, which keeps it out of the moving of
    // units.
    ARDETB_Rec t;
    t.TextFlag = 1;
    t.Text = serials;
    t.Description = serials.substr(0, 150);
    to.push_back(t);
  }

  // The invoice is worked out here and handed to the invoice form with its lines in memory;
  // the form's save writes it together with the customer of a walk-in buyer and the order's
  // billing, in one transaction, so nothing is held open while the clerk edits it and a
  // cancel leaves no invoice number used, no customer added and no bundle marked.
  Level proceed() {
    // Copies the date and batch from the screen before they are tested. A missing one gets the
    // cursor and the window stays open.
    ThisWindow.Update();
    if (ORDMOD.BatchID == 0) return SELECT("?BatchID"), Level::Notify;
    if (InvoiceDate == 0) return SELECT("?InvoiceDate"), Level::Notify;
    const Long order = ORH.OrderID;
    // Remembers, for each ordinary line put on the invoice, what was shipped and billed when it
    // was read. The save uses these values both to detect a change and to set the new billed
    // quantity.
    struct Taken {
      Long id;
      double shipped, billed;  // as read here: the save bills shipped − billed
    };
    std::vector<ORDETAIL_Rec> lines;
    db::forEach(
        &ORDETAIL_Rec::KEYORDERID, [order](ORDETAIL_Rec& k) { k.OrderID = order; },
        [order](const ORDETAIL_Rec& l) { return l.OrderID == order; },
        [&](const ORDETAIL_Rec& l) {
          // Text lines always come along. Another line must not be closed (status 3), must have
          // something left to bill and must have shipped more or less than was billed. Ordered 10,
          // shipped 6 and billed 4 passes; shipped 4 and billed 4 does not.
          if (l.TextFlag || (l.Status != 3 && unbilled(l.ExtQuantity, l.QuantityBilled) &&
                             l.QuantityShipped - l.QuantityBilled != 0))
            lines.push_back(l);
        });
    std::vector<ORASHD_Rec> bundles;
    db::forEach(
        &ORASHD_Rec::KEYORDERID, [order](ORASHD_Rec& k) { k.OrderID = order; },
        [order](const ORASHD_Rec& b) { return b.OrderID == order; },
        [&](const ORASHD_Rec& b) {
          // An InvoiceID marks a bundle as billed, so it is billed once and as a whole. A
          // fulfilled bundle, with status 2 or higher, is taken without a question.
          if (b.InvoiceID != 0) return;
          if (b.Status >= 2) return bundles.push_back(b);
          // A bundle not yet fulfilled is offered only if at least one component has shipped. Yes
          // is the first button here, so 1 means bill it.
          bool shipped = false;
          const Long id = b.AssemblyID;
          db::forEach(
              &ORDETAIL_Rec::KEYASSEMBLYID, [id](ORDETAIL_Rec& k) { k.AssemblyID = id; },
              [id](const ORDETAIL_Rec& l) { return l.AssemblyID == id; },
              [&](const ORDETAIL_Rec& l) { shipped = shipped || l.QuantityShipped != 0; });
          if (shipped &&
              MESSAGE("The line item ordering Bundle Item " + b.ItemID.clip() + "|in a quantity of " +
                          Decimal(b.Quantity).toString() + " has been partially filled |" +
                          "and has not been billed yet.  Would you like to bill for |this line item at this time?",
                      "Bill for Partially Filled Bundle?", ICON::Question, "&Yes|&No") == 1)
            bundles.push_back(b);
        });
    // Only shipped quantities are billed; text lines alone make no invoice.
    bool any = !bundles.empty();
    // A text line does not count, so an order with nothing but text lines left ends with the
    // message below.
    for (const ORDETAIL_Rec& l : lines) any = any || !l.TextFlag;
    if (!any) {
      MESSAGE("This Sales Order has no shipped line items that have not yet been billed.|No invoice was created.",
              "Cannot Create Invoice", ICON::Information);
      return Level::Notify;
    }

    // The first settings record supplies the default accounts, the memo and the tax rate used
    // further down.
    SYSTEMS_Rec settings;
    db::first(settings, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
    // A walk-in buyer is billed to a customer on file or to one made from the order.
    ARCUST_Rec customer;
    bool makeCustomer = false;
    if (ORH.CustomerID == 0) {
      // PickCustomer hands its choice back in this global. It is zeroed before the call, so that a
      // pick that sets nothing reads as 0, and afterwards, so that the number does not linger for
      // the next user of the variable.
      DECIMALVARIABLE = 0;
      openProcedure("PickCustomer");
      const Long picked = static_cast<Long>(Decimal(DECIMALVARIABLE).toInt64());
      DECIMALVARIABLE = 0;
      if (picked != 0) {
        db::find(customer, &ARCUST_Rec::KEYCUSTOMERID, [picked](ARCUST_Rec& k) { k.CustomerID = picked; });
      } else {
        // The new customer exists only in memory here. It is added to the table during the save,
        // so cancelling the invoice form leaves no trace of it.
        customer = customerFrom(ORH, settings);
        customer.TaxRate = settings.SalesTaxRate;
        makeCustomer = true;
      }
    } else {
      const Long id = ORH.CustomerID;
      db::find(customer, &ARCUST_Rec::KEYCUSTOMERID, [id](ARCUST_Rec& k) { k.CustomerID = id; });
    }

    NewInvoice handed;
    ARINVB_Rec& h = handed.header;
    h.BatchNo = std::to_string(ORDMOD.BatchID);
    h.CustomerID = customer.CustomerID;
    if (ORH.ShipToSame) {
      h.ShipToType = "Customer";
      // For a customer still to be made there is no number yet; the save fills it in once the
      // customer has been added.
      h.ShipToCustomer = h.CustomerID;
      h.ShipToName = ORH.CustName;
      h.ShipToAddress1 = ORH.CustAdd1;
      h.ShipToAddress2 = ORH.CustAdd2;
      h.ShipToCity = ORH.CustCity;
      h.ShipToState = ORH.CustState;
      h.ShipToZip = ORH.CustZip;
    } else {
      h.ShipToType = "Other";
      h.ShipToName = ORH.ShipToName;
      h.ShipToAddress1 = ORH.ShipToAdd1;
      h.ShipToAddress2 = ORH.ShipToAdd2;
      h.ShipToCity = ORH.ShipToCity;
      h.ShipToState = ORH.ShipToState;
      h.ShipToZip = ORH.ShipToZip;
    }
    // The order's number and the purchase order are cut to 15 characters for the invoice.
    h.WorkOrder = ORH.OrderNumber.clip().substr(0, 15);
    h.PurchaseOrderID = ORH.PurchaseOrder.clip().substr(0, 15);
    h.Terms = ORH.Terms;
    h.EnterDate = TODAY();
    h.Type = 0;
    h.InvoiceDate = InvoiceDate;
    // Thirty days is the starting rule. Type N replaces it with the customer's number of days, so
    // 10 makes the invoice due 10 days after its date. Type D uses the value as a day of the
    // following month; with a value of zero the thirty days stay.
    h.DueDate = InvoiceDate + 30;
    if (customer.DueType.clip() == "N") {
      h.DueDate = InvoiceDate + static_cast<Long>(Decimal(customer.DueDays).toInt64());
    } else if (customer.DueType.clip() == "D" && !Decimal(customer.DueDays).isZero()) {
      h.DueDate = DATE(MONTH(InvoiceDate) + 1, static_cast<int>(Decimal(customer.DueDays).toInt64()), YEAR(InvoiceDate));
    }
    h.SalesRep = ORH.SalesRep;
    h.IncomeAccount = settings.DefaultIncomeAccount;
    h.ARAccount = settings.DefaultARAccount;
    h.CheckingAccount = settings.DefaultCashAccount;
    h.Memo = settings.DefaultInvoiceMemo;
    h.TaxCode = ORH.TaxCode;
    // An order billed in parts charges its freight and miscellaneous charges once.
    const Charged charged = chargedSoFar(order, customer.CustomerID, 0);
    // With 50.00 shipping on the order, the first invoice carries 50.00 and the next one 0. If the
    // clerk lowers the first to 30.00, the next proposes the remaining 20.00.
    h.Freight = leftOf(Decimal(ORH.Shipping), charged.freight);
    h.MiscCharge = leftOf(Decimal(ORH.Other), charged.misc);
    h.ShipVia = ORH.ShipVia;
    // The invoice keeps a single character, the first of the order's text, or O when that is
    // blank.
    h.FOB = static_cast<Byte>(ORH.FOB.clip().empty() ? 'O' : ORH.FOB.clip()[0]);
    h.Description = ORH.Description.clip().substr(0, 60);
    h.ORHID = order;
    // A name here tells the invoice form that the customer is still to be made, since the header
    // has no number for it.
    if (makeCustomer) handed.customerToMake = customer.CustomerName.clip();

    std::vector<Taken> taken;
    for (const ORDETAIL_Rec& l : lines) {
      ARDETB_Rec d;
      d.UnitPrice = Decimal(l.UnitPrice);
      d.Taxable = l.Taxable;
      d.TextFlag = l.TextFlag;
      d.Text = l.Text;
      d.IncomeAccount = h.IncomeAccount;
      if (!l.TextFlag) {
        // Only the difference since the last billing is invoiced: shipped 6 and billed 4 gives 2,
        // which at 12.50 makes 25.00. The doubles are turned into a decimal with 4 places first,
        // so the amount is not built on binary fractions. A return gives a negative quantity and
        // amount.
        const Decimal q = Decimal::fromDouble(l.QuantityShipped - l.QuantityBilled, 4);
        d.Quantity = q;
        d.Amount = (q * Decimal(l.UnitPrice)).rounded(2);
        taken.push_back({l.DetailID, l.QuantityShipped, l.QuantityBilled});
      }
      addLine(handed.lines, d, l);
    }
    // The bundle's header line carries the price and the amount. Its components follow with a
    // quantity but no price, so the bundle is charged once while the stock and serial numbers are
    // still handled for each component.
    for (const ORASHD_Rec& b : bundles) {
      ARDETB_Rec head;
      head.ItemID = b.ItemID;
      head.Description = b.Description;
      head.Quantity = Decimal(b.Quantity);
      head.UnitName = b.UnitName;
      head.UnitPrice = Decimal(b.UnitPrice);
      head.Amount = Decimal(b.Amount);
      head.Taxable = b.Taxable;
      head.IncomeAccount = h.IncomeAccount;
      handed.lines.push_back(head);
      const Long id = b.AssemblyID;
      db::forEach(
          &ORDETAIL_Rec::KEYASSEMBLYID, [id](ORDETAIL_Rec& k) { k.AssemblyID = id; },
          [id](const ORDETAIL_Rec& l) { return l.AssemblyID == id; },
          [&](const ORDETAIL_Rec& c) {
            ARDETB_Rec d;
            d.Quantity = Decimal::fromDouble(c.ExtQuantity, 4);
            // Components are printed only if the bundle asks for its detail; they are on the
            // invoice in either case.
            d.SuppressPrint = b.PrintDetail ? 0 : 1;
            addLine(handed.lines, d, c);
          });
    }

    // These are the tables that writeWith changes in addition to the invoice's own. A write to a
    // further table there needs its entry here.
    handed.tables = {&INPURCH, &ORASHD, &ORDETAIL, &ORHEADER, &ARCUST};
    // Filled inside writeWith and read again after the form closes, to bring ORH in line with the
    // stored header.
    Byte billed = 0;
    // Nothing here asks the user: the save's transaction is open. A refusal is told once it ended.
    handed.writeWith = [&](ARINVB_Rec& invoice, const std::vector<ARDETB_Rec>& written) {
      auto fail = [&](const std::string& e) {
        handed.refusal = e;
        return false;
      };
      // Another user's conversion of the same order, saved since this one read it, billed what
      // this one would bill again: the save is refused and the clerk converts anew.
      bool takenMeanwhile = false;
      const auto refuseTaken = [&] {
        handed.refusalCaption = "Sales Order Changed";
        return fail("Another user has billed part of this Sales Order since this invoice was prepared.||Nothing has "
                    "been saved.  Please cancel this invoice and create it again from the Sales Order.");
      };
      // Comes before any write. The invoice being saved is left out, so its own freight does not
      // look like another user's billing.
      if (chargedSoFar(order, customer.CustomerID, invoice.InvoiceID) != charged) return refuseTaken();
      if (makeCustomer) {
        // Adding the customer gives it its number, which then goes into the invoice and, for goods
        // shipped to the buyer, into the ship-to customer set to 0 earlier.
        const db::Read r = db::add(customer);
        if (r.failed()) return fail(r.error + " Inserting ARCust");
        invoice.CustomerID = customer.CustomerID;
        if (ORH.ShipToSame) invoice.ShipToCustomer = customer.CustomerID;
      }
      // Works on the lines as written, since these have their final DetailID. Text lines and lines
      // without an order line, such as a bundle's header, have no units to move.
      for (const ARDETB_Rec& l : written)
        if (!l.TextFlag && l.ORDID != 0)
          if (const std::string e = moveSerials(l.ORDID, l.DetailID, l.ItemID.clip()); !e.empty()) return fail(e);
      for (const Taken& x : taken) {
        const db::Read r =
            db::update(&ORDETAIL_Rec::KEYDETAILID, [&](ORDETAIL_Rec& k) { k.DetailID = x.id; }, [&](ORDETAIL_Rec& l) {
              // The billed quantity must still be exactly what was read. Comparing doubles for
              // equality works here because both come unchanged from the same stored field.
              if (l.QuantityBilled != x.billed || l.Status == 3) {
                takenMeanwhile = true;
                return false;
              }
              // The shipped quantity read earlier is used, not the current one, so goods shipped
              // in the meantime stay open for the next invoice. Ordered 10 and now billed 6 leaves
              // the line open; billed 10 closes it with status 3.
              l.QuantityBilled = x.shipped;
              if (reached(l.ExtQuantity, l.QuantityBilled)) l.Status = 3;
              return true;
            });
        // Tested before the general failure, so the clerk gets the explanation about the changed
        // order and not a table error.
        if (takenMeanwhile) return refuseTaken();
        if (r.failed()) return fail(r.error + " Saving ORDetail");
      }
      const Long invoiceId = invoice.InvoiceID;
      for (const ORASHD_Rec& b : bundles) {
        const Long id = b.AssemblyID;
        db::Read r = db::update(&ORASHD_Rec::KEYASSEMBLYID, [id](ORASHD_Rec& k) { k.AssemblyID = id; },
                                [&](ORASHD_Rec& x) {
                                  // A bundle that has received an invoice number since it was read
                                  // was billed by someone else, so the save is refused.
                                  if (x.InvoiceID != 0) {
                                    takenMeanwhile = true;
                                    return false;
                                  }
                                  x.InvoiceID = invoiceId;
                                  return true;
                                });
        if (takenMeanwhile) return refuseTaken();
        if (r.failed()) return fail(r.error + " Saving ORAsHd");
        r = db::updateEach(
            &ORDETAIL_Rec::KEYASSEMBLYID, [id](ORDETAIL_Rec& k) { k.AssemblyID = id; },
            [id](const ORDETAIL_Rec& l) { return l.AssemblyID == id; },
            [](ORDETAIL_Rec& l) {
              // The bundle was billed whole, so each component counts as billed for its full
              // extended quantity, even if it had only partly shipped.
              if (l.TextFlag) return false;
              l.QuantityBilled = l.ExtQuantity;
              return true;
            });
        if (r.failed()) return fail(r.error + " Saving ORDetail");
      }
      // Read again from the table, so the result includes the changes just made and the lines this
      // invoice did not touch. The all flags start as true, so an order without bundles, or with
      // bundles only, can still be fully billed.
      bool allLines = true, someLine = false, allBundles = true, someBundle = false;
      db::forEach(
          &ORDETAIL_Rec::KEYORDERID, [order](ORDETAIL_Rec& k) { k.OrderID = order; },
          [order](const ORDETAIL_Rec& l) { return l.OrderID == order; },
          [&](const ORDETAIL_Rec& l) {
            if (l.TextFlag) return;
            if (l.Status < 3) allLines = false;
            else someLine = true;
          });
      db::forEach(
          &ORASHD_Rec::KEYORDERID, [order](ORASHD_Rec& k) { k.OrderID = order; },
          [order](const ORASHD_Rec& b) { return b.OrderID == order; },
          [&](const ORASHD_Rec& b) {
            if (b.InvoiceID == 0) allBundles = false;
            else someBundle = true;
          });
      // 2 means everything is billed, 1 that a part is, and 0 that no line or bundle is closed
      // yet. A line billed for 6 of 10 is not closed, so alone it gives 0.
      billed = allLines && allBundles ? 2 : (someLine || someBundle) ? 1 : 0;
      const db::Read r =
          db::update(&ORHEADER_Rec::KEYORDERID, [order](ORHEADER_Rec& k) { k.OrderID = order; }, [&](ORHEADER_Rec& o) {
            o.Billed = billed;
            // The order takes over the customer's number. For a walk-in buyer this is what lets
            // the next partial conversion find the earlier invoices and their freight.
            o.CustomerID = customer.CustomerID;
            o.CustName = customer.CustomerName;
            return true;
          });
      if (r.failed()) return fail(r.error + " Saving ORHeader");
      // Called when all the writes above have succeeded but before the save has ended.
      if (conversionSavedHook) conversionSavedHook();
      return true;
    };

    // Loads the chosen batch into the global record for the invoice form. If it cannot be fetched,
    // the record is cleared again, so the number set for the search is not left behind.
    CLEAR(ARB);
    ARB.BatchID = static_cast<UShort>(ORDMOD.BatchID);
    if (Access::get(ARBATCH).TryFetch(ARB.KEYBATCHID) != Level::Benign) CLEAR(ARB);
    // A copy of the order header, put back after the form so that the steps below do not depend on
    // what the form left in the global.
    const ORHEADER_Rec header = ORH;
    // The pointer leads to a local variable, so it is valid only during the call and is reset
    // right after it. A later, ordinary opening of the invoice form then starts without a handed
    // invoice.
    handedInvoice = &handed;
    GLOBALREQUEST = InsertRecord;
    openProcedure("UpdateARInv");
    handedInvoice = nullptr;
    ORH = header;
    // Nothing was stored, so the order in memory stays as it was read and the caller is told that
    // no invoice was added.
    if (!handed.saved) {
      ORDMOD.InvoiceAdded = false;
      ThisWindow.SetResponse(RequestCancelled);
      return Level::Notify;
    }
    // Repeats in the global header what the save wrote to the table, because the copy restored
    // above still has the old values.
    ORH.Billed = billed;
    ORH.CustomerID = customer.CustomerID;
    ORH.CustName = customer.CustomerName;
    (*MOD.CustomerNames).FREE();
    // The queue of customer names has just been emptied, so it now holds this one customer,
    // including one that was made during the save.
    MOD.CustomerNames->buffer().CustomerName = customer.CustomerName;
    MOD.CustomerNames->buffer().CustomerID = customer.CustomerID;
    MOD.CustomerNames->ADD();
    ORDMOD.InvoiceAdded = true;
    ThisWindow.SetResponse(RequestCompleted);
    return Level::Notify;
  }

  // Starts as today's date and can be changed by the user; the due date is counted from it.
  Long InvoiceDate = TODAY();
  Window QuickWindow{"P115$QUICKWINDOW", "Converting a Sales Order to an Invoice"};

  // Only connects the window with Conversion. No update file is set, since this window edits no
  // record itself.
  struct ThisWindowClass : ProcedureWindow {
    Conversion& p;
    explicit ThisWindowClass(Conversion& proc) : ProcedureWindow(proc.QuickWindow, "ConvertToInvoice"), p(proc) {
      relates({ORHEADER, ORDETAIL, ORASHD, ARINVB, ARDETB, ARBATCH, ARCUST, SYSTEMS, INMASTER, INPURCH, INSERIAL});
    }
    Level SetUp() override {
      // proceed() sets the response itself once the invoice form has closed. When it stops
      // earlier, no response is set and the user can correct the entry and try again.
      onAccepted("?Proceed", [this] { return p.proceed(); });
      onAccepted("?Cancel", [this] { SetResponse(RequestCancelled); });
      return Level::Benign;
    }
    // The batches are read when the window is open, so the list includes those added since the
    // last conversion.
    void Opened() override { p.batches(); }
  } ThisWindow{*this};
};

}  // namespace

// Entry point for the order screens. The object lives for one conversion; results that outlast it
// are in the tables and globals.
void ConvertToInvoice() {
  Conversion window;
  window();
}

}  // namespace crv::ar
