/*
 * Lists the purchase orders proposed in ORDMOD, lets the user tag vendors or single lines, and
 * writes the tagged ones to POMASTER and PODETAIL. Proposal is the shared state: fill loads it
 * when the window opens, toggle and tagAll change its tags and selected amounts, and create walks
 * it from top to bottom. That walk relies on the order fill gives the rows: a vendor's header, its
 * lines, then its total. Rows are marked Created only after the commit, and from then on the
 * tagging and creating steps pass them over.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "frame/userrights.h"
#include "orders/orderdata.h"
#include "orders/orderprocs.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/ap/podetail.h"
#include "platform/suite/crvdata/ap/pomaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/invendor.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;

// One row of the list, whatever its kind. Rows of one vendor are tied together by PONumber; the
// blank separator keeps 0 there.
struct PORow {
  Byte Tag = 0;
  Str<80> Text;
  Dec<15, 4> Quantity;
  Dec<15, 4> UnitPrice;
  Dec<15, 2> Total;
  // Equals Total while the line is tagged and drops to 0 when it is not. Total itself stays as
  // fill computed it, so tagging again can restore the amount.
  Dec<15, 2> Selected;
  Str<1> Kind;  // 'H' vendor, 'D' line, 'T' vendor total, 'B' blank
  // The proposal's own grouping number. The number on the written order comes from the SYSTEMS
  // counter in create.
  Long PONumber = 0;
  // Set on line rows only; create uses it to find the line's ItemID in ORDMOD.POLines again.
  Long DetailID = 0;
  bool Created = false;  // its purchase order was written: it is not offered again
  ui::CellColors Shade;
};

class POPreview {
 public:
  POPreview() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 420, 220).icon("so.ico");
    Rows.shade(&PORow::Shade);
    w.list("?Browse:1").at(4, 4, 412, 180).from(Rows.source()).columns(Rows.formats());
    w.button("?Tag", "Tag/Untag").at(4, 190, 45, 14);
    w.button("?TagAll", "Tag All").at(52, 190, 40, 14);
    w.button("?UntagAll", "Untag All").at(95, 190, 40, 14);
    w.button("?Create", "Create Tagged Purchase Orders").at(180, 190, 110, 14);
    w.button("?Cancel", "Cancel").at(370, 190, 45, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  void fill() {
    // A copy, so that sorting leaves ORDMOD.POVendors in its own order. The stable sort keeps
    // vendors of the same name in their given sequence.
    std::vector<POVendorEntry> vendors = ORDMOD.POVendors;
    std::stable_sort(vendors.begin(), vendors.end(),
                     [](const POVendorEntry& a, const POVendorEntry& b) { return a.VendorName.clip() < b.VendorName.clip(); });
    Proposal.FREE();
    auto add = [&](PORow r) {
      Proposal.buffer() = r;
      Proposal.ADD();
    };
    for (const POVendorEntry& v : vendors) {
      PORow h;
      h.Tag = 1;
      h.Text = v.VendorName;
      h.Kind = "H";
      h.PONumber = v.PONumber;
      add(h);
      Decimal sum;
      // Scans the whole line list for each vendor, so the lines need not be grouped. A vendor
      // without lines still gets a header and a total of 0.
      for (const POLineEntry& l : ORDMOD.POLines) {
        if (l.PONumber != v.PONumber) continue;
        PORow d;
        d.Tag = 1;
        d.Text = std::string(18, ' ') + l.ItemID.clip() + " - " + l.Description.clip();
        d.Quantity = Decimal(l.Quantity);
        d.UnitPrice = Decimal(l.UnitPrice);
        // Rounded per line before summing, so the vendor's total is the sum of the amounts shown:
        // 3 at 2.3333 is 6.9999 and becomes 7.00.
        d.Total = (Decimal(l.Quantity) * Decimal(l.UnitPrice)).rounded(2);
        d.Selected = Decimal(d.Total);
        d.Kind = "D";
        d.PONumber = v.PONumber;
        d.DetailID = l.DetailID;
        sum += Decimal(d.Total);
        add(d);
      }
      PORow t;
      t.Text = std::string(18, ' ') + "Purchase Order Total";
      t.Total = sum;
      t.Selected = sum;
      t.Kind = "T";
      t.PONumber = v.PONumber;
      add(t);
      PORow b;
      b.Kind = "B";
      add(b);
    }
    stripe();
  }
  void stripe() {
    for (int i = 1; i <= Proposal.RECORDS(); ++i) {
      // Shading goes by position: row 1 is plain, row 2 shaded, row 3 plain. Rows are not moved
      // after fill, so one pass is enough.
      Proposal.entry(i).Shade.bg = i % 2 == 0 ? COLOR::BtnFace : COLOR::None;
    }
    DISPLAY("?Browse:1");
  }
  // A vendor's total follows the lines still tagged; the vendor stays tagged while any is.
  void settle(Long po) {
    // Works in two passes, because the header stands above its lines and cannot know its tag until
    // they are read. With lines of 40.00 and 10.00 and the second untagged, the total's Selected
    // becomes 40.00 and the header stays tagged; untagging the first as well gives 0 and clears
    // the header.
    Decimal sum;
    bool any = false;
    for (int i = 1; i <= Proposal.RECORDS(); ++i) {
      PORow& r = Proposal.entry(i);
      if (r.PONumber != po || r.Kind.clip() != "D") continue;
      r.Selected = r.Tag ? Decimal(r.Total) : Decimal(0);
      sum += Decimal(r.Selected);
      any = any || r.Tag;
    }
    for (int i = 1; i <= Proposal.RECORDS(); ++i) {
      PORow& r = Proposal.entry(i);
      if (r.PONumber != po) continue;
      if (r.Kind.clip() == "T") r.Selected = sum;
      if (r.Kind.clip() == "H") r.Tag = any ? 1 : 0;
    }
  }
  void toggle() {
    const int i = QuickWindow["?Browse:1"].prop(PROP::Selected).toInt();
    // Row numbers start at 1, so this also turns away a list with no row selected.
    if (i < 1 || i > Proposal.RECORDS()) return;
    PORow& r = Proposal.entry(i);
    const std::string kind = r.Kind.clip();
    if (kind != "H" && kind != "D") return;
    if (r.Created) return;
    r.Tag = r.Tag ? 0 : 1;
    if (kind == "H") {
      // Copied before settle runs, because settle rewrites the header's own Tag through the same
      // queue entry.
      const Byte tag = r.Tag;
      const Long po = r.PONumber;
      for (int j = 1; j <= Proposal.RECORDS(); ++j)
        if (Proposal.entry(j).PONumber == po && Proposal.entry(j).Kind.clip() == "D") Proposal.entry(j).Tag = tag;
      // A header without lines ends up untagged even when it was just switched on, since settle
      // finds no tagged line.
      settle(po);
      if (!tag) r.Tag = 0;
    } else {
      settle(r.PONumber);
    }
    DISPLAY("?Browse:1");
  }
  void tagAll(bool on) {
    for (int i = 1; i <= Proposal.RECORDS(); ++i) {
      PORow& r = Proposal.entry(i);
      if (r.Created) continue;
      const std::string kind = r.Kind.clip();
      if (kind == "H" || kind == "D") r.Tag = on ? 1 : 0;
      // No settle is needed: with a vendor's lines all tagged alike, the selected total is either
      // the full Total or 0.
      if (kind == "D" || kind == "T") r.Selected = on ? Decimal(r.Total) : Decimal(0);
    }
    DISPLAY("?Browse:1");
  }

  // The tagged vendors' purchase orders, numbered from the company's counter, all in one
  // transaction; a vendor written is not offered again, so a second press writes nothing twice.
  void create() {
    if (!userMay(&USERFILE_Rec::CreatePurchaseOrders, "create |Purchase Orders")) return;
    // Counts headers, one per order to be written. A header keeps its tag through settle while at
    // least one of its lines is tagged.
    int tagged = 0;
    for (int i = 1; i <= Proposal.RECORDS(); ++i)
      if (Proposal.entry(i).Kind.clip() == "H" && Proposal.entry(i).Tag && !Proposal.entry(i).Created) ++tagged;
    if (tagged == 0) {
      MESSAGE("Please tag one or more purchase orders for creation.", "Unable to Create Purchase Orders",
              ICON::Information);
      return;
    }
    const std::string what = tagged == 1 ? "a purchase order for|the amount displayed in the Selected column"
                                         : "purchase orders for|the amounts displayed in the Selected column";
    if (MESSAGE(GNAME.clip() + " will now create " + what + ".|Do you wish to proceed?",
                "Proceed with Purchase Order Creation?", ICON::Question, "&Yes|&No") != 1)
      return;
    // SYSTEMS is part of the transaction so that the number counter goes back together with the
    // orders when something fails.
    db::Transaction t({POMASTER, PODETAIL, SYSTEMS});
    // Rolls back before showing the message, so the transaction is not held open while the box
    // waits. Created is still unset at that point, so the rows keep their tags and can be tried
    // again.
    auto fail = [&](const std::string& e) {
      t.rollback();
      MESSAGE(e);
    };
    if (!t) return fail(std::string(ERROR()) + " Inserting POMaster");
    USERFILE_Rec user;
    db::find(user, &USERFILE_Rec::KEYUSERID, [](USERFILE_Rec& k) { k.UserID = USERID; });
    std::vector<int> done;
    POMASTER_Rec po;
    // True from a header's insert until its total row. Lines of an untagged vendor are skipped
    // because the previous total has set it back to false.
    bool open = false;
    Long vendorPO = 0;
    for (int i = 1; i <= Proposal.RECORDS(); ++i) {
      const PORow r = Proposal.entry(i);
      const std::string kind = r.Kind.clip();
      if (r.Created) continue;
      if (kind == "H" && r.Tag) {
        // Starts from an empty record, so nothing of the previous vendor's order is carried over.
        po = POMASTER_Rec{};
        vendorPO = r.PONumber;
        for (const POVendorEntry& v : ORDMOD.POVendors)
          if (v.PONumber == r.PONumber) po.VendorID = v.VendorID;
        // The counter is read again for each order: with NextPONumber at 1041 the first order gets
        // "1041" and the next "1042". When AutoNumberPOs is off, the counter is not touched and
        // PONumber stays as the fresh record has it.
        const db::Read n = db::updateEach(
            &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; },
            [&](SYSTEMS_Rec& s) {
              if (!s.AutoNumberPOs) return false;
              po.PONumber = std::to_string(s.NextPONumber);
              s.NextPONumber = s.NextPONumber + 1;
              return true;
            });
        if (n.failed()) return fail(n.error + " Saving Systems");
        po.OrderedBy = user.FirstName.clip() + " " + user.LastName.clip();
        po.PODate = TODAY();
        po.DateRequired = TODAY();
        po.Status = "1";
        po.Open = 1;
        po.SalesOrderID = ORH.OrderID;
        const db::Read a = db::add(po);  // numbered now: its lines refer to it
        if (a.failed()) return fail(a.error + " Inserting POMaster");
        open = true;
        done.push_back(i);
      } else if (kind == "D" && r.Tag && open && r.PONumber == vendorPO) {
        PODETAIL_Rec d;
        d.POID = po.RecordID;
        for (const POLineEntry& l : ORDMOD.POLines)
          if (l.DetailID == r.DetailID) d.ItemID = l.ItemID;
        INMASTER_Rec m;
        db::find(m, &INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& k) { k.ItemID = d.ItemID; });
        INVENDOR_Rec v;
        // Needs both the item and the vendor, so it depends on po.VendorID having been set at the
        // header row.
        db::find(v, &INVENDOR_Rec::KEYITEMVENDOR, [&](INVENDOR_Rec& k) {
          k.ItemID = d.ItemID;
          k.VendorID = po.VendorID;
        });
        d.Description = m.Description;
        d.VendorItemID = v.VendorItemID;
        d.VendorUnit = v.VendorUnit;
        d.Quantity = Decimal(r.Quantity);
        d.UnitPrice = Decimal(r.UnitPrice).toDouble();
        // Takes the row's rounded total instead of multiplying again, so the written lines add up
        // to the amount put on the order.
        d.Amount = Decimal(r.Total);
        d.OpenAmount = Decimal(r.Total);
        d.Type = "Inventory";
        d.Open = 1;
        d.LocationID = m.DefaultLocation;
        d.BinID = m.DefaultBin;
        const db::Read a = db::add(d);
        if (a.failed()) return fail(a.error + " Inserting PODetail");
      } else if (kind == "T" && open && r.PONumber == vendorPO) {
        // The order was inserted without an amount, because its lines need its RecordID first. The
        // amount is filled in here from Selected, which covers the tagged lines only.
        const Long id = po.RecordID;
        const Decimal total = Decimal(r.Selected);
        const db::Read u = db::update(&POMASTER_Rec::KEYRECORDID, [id](POMASTER_Rec& k) { k.RecordID = id; },
                                      [total](POMASTER_Rec& x) {
                                        x.Amount = total;
                                        x.OpenAmount = total;
                                        return true;
                                      });
        if (u.failed()) return fail(u.error + " Inserting POMaster");
        open = false;
      }
    }
    if (!t.commit()) return fail(std::string(ERROR()) + " Inserting POMaster");
    for (int i : done) {
      const Long po = Proposal.entry(i).PONumber;
      // Closes the vendor's rows by number, including lines that were left untagged: a partly
      // ordered vendor cannot be tagged again in this window.
      for (int j = 1; j <= Proposal.RECORDS(); ++j)
        if (Proposal.entry(j).PONumber == po) {
          Proposal.entry(j).Created = true;
          Proposal.entry(j).Tag = 0;
        }
    }
    DISPLAY("?Browse:1");
    MESSAGE("The purchase orders have been created and can be viewed |and edited using the Purchase Orders menu option.",
            "Process Complete", ICON::Information);
  }

  crv::Queue<PORow> Proposal;
  // Built over Proposal, which must therefore be declared first. Unit prices are held to four
  // decimals but shown with two, so 3 at 2.3333 reads as 2.33 with a total of 7.00.
  QueueList<PORow> Rows{Proposal,
                        {
                            Computed<PORow>("", 12, [](const PORow&) { return Value(std::string()); }).icon([](const PORow& r) {
                              const std::string k = r.Kind.clip();
                              // Total and blank rows get no icon, matching toggle, which refuses
                              // to tag them.
                              if (k != "H" && k != "D") return std::string();
                              return std::string(r.Tag ? "~Checkon.ico" : "~Checkoff.ico");
                            }),
                            Column(&PORow::Text, "Vendor     ItemID", 170).resize(),
                            Column(&PORow::Quantity, "Quantity", 45).right().pic("@n-14.4b"),
                            Column(&PORow::UnitPrice, "Unit Price", 45).right().pic("@n-14.2b"),
                            Column(&PORow::Total, "Total", 50).right().pic("@n-14.2b"),
                            Column(&PORow::Selected, "Selected", 50).right().pic("@n-14.2b"),
                        }};
  Window QuickWindow{"P117$QUICKWINDOW", "Previewing Purchase Order Creation"};

  struct ThisWindowClass : ProcedureWindow {
    POPreview& p;
    explicit ThisWindowClass(POPreview& proc) : ProcedureWindow(proc.QuickWindow, "PreviewPurchaseOrders"), p(proc) {
      // Wider than the transaction's list: USERFILE, INMASTER and INVENDOR are only read by
      // create.
      relates({POMASTER, PODETAIL, SYSTEMS, USERFILE, INMASTER, INVENDOR});
    }
    Level SetUp() override {
      onAccepted("?Tag", [this] { p.toggle(); });
      onAccepted("?TagAll", [this] { p.tagAll(true); });
      onAccepted("?UntagAll", [this] { p.tagAll(false); });
      onAccepted("?Create", [this] { p.create(); });
      onAccepted("?Cancel", [this] { SetResponse(RequestCancelled); });
      return Level::Benign;
    }
    void Opened() override {
      p.fill();
      // Row 1 exists only when ORDMOD proposed at least one vendor.
      if (p.Proposal.RECORDS()) p.QuickWindow["?Browse:1"][PROP::Selected] = 1;
    }
  } ThisWindow{*this};
};

}  // namespace

// ORDMOD.POVendors and ORDMOD.POLines must be filled beforehand, and ORH must hold the sales order
// whose OrderID goes on each purchase order.
void PreviewPurchaseOrders() {
  POPreview window;
  window();
}

}  // namespace crv::ar
