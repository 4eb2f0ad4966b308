// The customer detail listing: each selected customer's master data in full width, then the
// sections the format asks for -- user-defined values, ship-to addresses, additional phone
// numbers, additional contacts, notes. Customers print as they are read; the format may
// turn the page to landscape.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/arshipto.h"
#include "platform/suite/crvdata/cm/contact.h"
#include "platform/suite/crvdata/cm/phone.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/userdef.h"
#include "reports/customerlists/customerlists.h"
#include "reports/customerlists/customerreport.h"

namespace crv::ar {

namespace {

using namespace customers;
using report::HAlign;
using report::Id;

// The picture amount() uses unless a caller gives another: two decimals, with room for a minus
// sign.
constexpr const char* kAmount = "@n-15.2";
constexpr int32_t kH = 150;  // a line of text

// A date of 0 means no date and prints as blank instead of being formatted.
std::string dateText(long d) { return d == 0 ? std::string() : FORMAT(d, "@d1"); }

// Controls are created once in build() and hold functions that read this object's members.
// Printing a band calls those functions, so every member a band shows must be set before its
// Print. Nothing is gathered across customers: take() reads one, prints its block and sections,
// and the next customer reuses the same members.
class DetailListing : public CustomerReport {
 public:
  explicit DetailListing(report::Report& r) : CustomerReport("PrintARCustDetail", r, "P407$PROGRESSWINDOW") {
    build();
  }

 private:
  // ---- layout ----
  static report::Source fn(std::function<Value()> f) { return report::Source::function(std::move(f)); }
  // A text of the customer read for the block.
  report::Control& field(Id band, report::Rect at, std::function<Value()> f, const char* picture = "") {
    // The function is kept with the control and not called here; at layout time no customer has
    // been read yet.
    return report().addString(band, "", at, picture, fn(std::move(f)));
  }
  report::Control& label(Id band, int32_t x, int32_t y, const char* text, int32_t w = 800) {
    return report().addLabel(band, {x, y, w, kH}, text);
  }
  // A right-aligned field. It also serves dates, percentages and codes; callers whose function
  // already returns formatted text pass an empty picture so that it is not formatted as a number.
  report::Control& amount(Id band, report::Rect at, std::function<Value()> f, const char* picture = kAmount) {
    report::Control& c = field(band, at, std::move(f), picture);
    c.align = HAlign::Right;
    return c;
  }
  // The caption is inset by 52 on the left, and its width is 104 less than the box, which leaves
  // the same 52 on the right.
  void box(Id band, report::Rect at, const char* caption) {
    report().addBox(band, at);
    label(band, at.x + 52, at.y + 20, caption, at.w - 104).font.bold = true;
  }

  void build() {
    report::Report& r = report();
    r.title = "PrintARCustDetail";
    listingPage({.heading = "Customer Detail Listing",
                 .bodyHeight = 8010,
                 .dateX = 7042,
                 .footerY = 9500,
                 .footerHeight = 1000,
                 .messageX = 4281,
                 .messageWidth = 3083});
    // The functions below capture this reference by reference, which binds them to cust_ itself.
    // They stay valid after build() returns, and they see each customer that take() reads into
    // cust_.
    const ARCUST_Rec& c = cust_;
    // Makes a function for any text column from a pointer to member, with the trailing blanks
    // removed when it is called. Numbers and dates need their own functions because they have no
    // clip().
    auto txt = [&c](auto member) { return [&c, member] { return Value((c.*member).clip()); }; };

    // The customer block.
    block_ = r.addDetail("?DETAIL", 1956);
    box(block_, {42, 63, 2156, 1855}, "Name and Address");
    // The name and the address lines print whole at their fields' full length, smaller when
    // the box is too narrow for them.
    field(block_, {94, 219, 1500, kH}, txt(&ARCUST_Rec::CustomerName), "@s50").shrink = true;
    amount(block_, {1615, 219, 520, kH}, [&c] { return Value(static_cast<long>(c.CustomerID)); }, "@n_8");
    field(block_, {94, 354, 2050, kH}, txt(&ARCUST_Rec::Address), "@s50").shrink = true;
    // line1_ and line2_ are worked out in take(), because the city line moves up when the customer
    // has no second address.
    field(block_, {94, 489, 2050, kH}, [this] { return Value(line1_); }, "@s60").shrink = true;
    field(block_, {94, 624, 2050, kH}, [this] { return Value(line2_); }, "@s60").shrink = true;
    field(block_, {94, 760, 2050, kH}, txt(&ARCUST_Rec::Province), "@s30");
    field(block_, {94, 895, 2050, kH}, txt(&ARCUST_Rec::Country), "@s30");
    label(block_, 94, 1041, "Contact:");
    field(block_, {573, 1041, 1600, kH}, txt(&ARCUST_Rec::Contact), "@s40");
    label(block_, 94, 1177, "Phone:");
    field(block_, {573, 1177, 1000, kH}, txt(&ARCUST_Rec::Phone), "@s20");
    field(block_, {1594, 1177, 500, kH}, txt(&ARCUST_Rec::Extension), "@s5");
    label(block_, 94, 1312, "Fax:");
    field(block_, {573, 1312, 1000, kH}, txt(&ARCUST_Rec::Fax), "@s20");
    label(block_, 94, 1447, "E-Mail:");
    // An address is printed whole: one too long for its line goes on in the line below.
    report::Control& email = r.addText(block_, "", {573, 1447, 1573, 2 * kH}, fn(txt(&ARCUST_Rec::Email)), false);
    email.picture = "@s60";
    email.shorten = true;
    label(block_, 94, 1718, "WebSite:");
    field(block_, {573, 1718, 1600, kH}, txt(&ARCUST_Rec::WebSite), "@s40");

    box(block_, {2281, 63, 854, 1855}, "Due Terms");
    field(block_, {2333, 219, 780, kH}, txt(&ARCUST_Rec::DueTerms), "@s20");
    label(block_, 2333, 375, "Type:", 400);
    field(block_, {2750, 375, 300, kH}, txt(&ARCUST_Rec::DueType), "@s1");
    label(block_, 2333, 531, "Days:", 400);
    field(block_, {2750, 531, 300, kH}, [&c] { return Value(Decimal(c.DueDays)); }, "@n2");

    box(block_, {3219, 63, 854, 1855}, "Discount Terms");
    field(block_, {3271, 219, 780, kH}, txt(&ARCUST_Rec::DiscountTerms), "@s20");
    label(block_, 3271, 375, "Type:", 400);
    field(block_, {3688, 375, 300, kH}, txt(&ARCUST_Rec::DiscountType), "@s1");
    label(block_, 3271, 531, "Days:", 400);
    field(block_, {3688, 531, 300, kH}, [&c] { return Value(Decimal(c.DiscountDays)); }, "@n2");
    label(block_, 3271, 687, "Percent:", 400);
    amount(block_, {3688, 687, 360, kH}, [&c] { return Value(Decimal(c.DiscountRate)); }, "@n6.2");

    box(block_, {4156, 63, 1354, 1855}, "Last Payment");
    label(block_, 4208, 219, "Amount:", 500);
    amount(block_, {4700, 219, 760, kH}, [&c] { return Value(Decimal(c.AmountLastPayment)); });
    label(block_, 4208, 375, "Date:", 500);
    // dateText() has formatted the value already, so the picture is empty.
    amount(block_, {4700, 375, 760, kH}, [&c] { return Value(dateText(c.DateLastPayment)); }, "");
    label(block_, 4208, 531, "Current Balance:", 900);
    amount(block_, {4700, 687, 760, kH}, [&c] { return Value(Decimal(c.CurrentBalance)); });
    r.addCheck(block_, "?ARC:Active", {4208, 900, 1250, kH}, "Customer is Active",
               fn([&c] { return Value(static_cast<long>(c.Active)); }));

    box(block_, {5604, 63, 1792, 1855}, "Miscellaneous");
    label(block_, 5656, 219, "Sales Tax Rate:", 1000);
    // The percent sign makes this a text, so the rate is formatted inside the function and the
    // picture is left empty.
    amount(block_, {6600, 219, 740, kH}, [&c] { return Value(FORMAT(c.TaxRate, "@n6.2") + "%"); }, "");
    label(block_, 5656, 375, "Sales Tax Code:", 1000);
    amount(block_, {6600, 375, 740, kH}, txt(&ARCUST_Rec::TaxCode), "@s10");
    label(block_, 5656, 531, "Finance Charge Rate:", 1000);
    amount(block_, {6600, 531, 740, kH},
           [&c] { return Value(FORMAT(Decimal(c.FinanceCharge), "@n6.2") + "%"); }, "");
    label(block_, 5656, 687, "Current Finance Charge:", 1000);
    amount(block_, {6600, 687, 740, kH}, [&c] { return Value(Decimal(c.CurrentFinanceCharge)); });
    label(block_, 5656, 843, "Credit Limit:", 1000);
    amount(block_, {6600, 843, 740, kH}, [&c] { return Value(Decimal(c.CreditLimit)); });
    label(block_, 5656, 999, "Price Level:", 1000);
    amount(block_, {6600, 999, 740, kH}, [&c] { return Value(static_cast<long>(c.PriceLevel)); }, "@n2");

    // The user-defined values.
    userDefined_ = r.addDetail("?USERDEFINED", 1060);
    box(userDefined_, {42, 52, 7365, 958}, "User Defined");
    const int32_t rows[] = {239, 375, 510, 646, 781};
    const int32_t captionX[] = {32, 2448, 4865}, valueX[] = {1177, 3594, 6011};
    // The fifteen values run down three columns of five. For i = 7, i % 5 = 2 gives y = 510 and i
    // / 5 = 1 gives the second column, with the caption at 2448 and the value at 3594; that is
    // user-defined field 8.
    for (int i = 0; i < 15; ++i) {
      // The functions capture this copy by value, since the loop variable is gone when they are
      // called.
      const auto at = static_cast<std::size_t>(i);
      const int32_t y = rows[i % 5];
      r.addString(userDefined_, "", {captionX[i / 5], y, 1125, kH}, "@s20",
                  fn([this, at] { return Value(captions_[at]); }))
          .align = HAlign::Right;
      // A width of 1250 ends just short of the next column's caption: 1177 + 1250 = 2427 against
      // 2448, and 3594 + 1250 = 4844 against 4865. The last column has no neighbour and can take
      // 1400. ud() counts from 1, hence the + 1.
      r.addString(userDefined_, "", {valueX[i / 5], y, i / 5 == 2 ? 1400 : 1250, kH}, "@s40",
                  fn([this, at] { return Value(ud(static_cast<int>(at) + 1)); }));
    }

    // The sections' headings and rows.
    heading_ = r.addDetail("?SUBHEADING", 260);
    // One heading band serves both the ship-to addresses and the notes. It shows whatever
    // subheader_ holds when it is printed.
    r.addString(heading_, "?SUBHEADER", {198, 52, 3000, kH}, "@s30", fn([this] { return Value(subheader_); }))
        .font.bold = true;
    r.addHRule(heading_, {52, 230}, 7333);

    shipTos_.build([this](Id band, int32_t x, int cell) {
      // The reference is to a fixed slot of shipTo_. printCells() overwrites the slot for every
      // row, and the controls follow it.
      const ARSHIPTO_Rec& s = shipTo_[static_cast<std::size_t>(cell)];
      auto t = [&s](auto member) { return [&s, member] { return Value((s.*member).clip()); }; };
      field(band, {x + 271, 0, 2200, kH}, t(&ARSHIPTO_Rec::Name), "@s40");
      field(band, {x + 271, 146, 2200, kH}, t(&ARSHIPTO_Rec::Address1), "@s40");
      field(band, {x + 271, 292, 2200, kH}, t(&ARSHIPTO_Rec::Address2), "@s40");
      // City, state and zip read as the customer's own line does ("Tacoma, WA 98405"): set
      // in boxes of their own the state and zip ran together.
      field(band, {x + 271, 438, 2200, kH}, [&s] {
        // Cutting the city at 25 keeps state and zip inside the 40 characters of the picture: 25 +
        // 2 for comma and blank + 2 for the state + 1 blank + 10 for a long zip = 40.
        return Value(listingCityLine(LEFT(s.City.clip(), 25), s.State.clip(), s.Zip.clip()));
      }, "@s40");
      label(band, x + 271, 583, "Tax Code:", 500);
      field(band, {x + 802, 583, 800, kH}, t(&ARSHIPTO_Rec::TaxCode), "@s10");
    });

    // Headed as the other sections are: the heading over its rule, the columns' captions below.
    phoneHeading_ = r.addDetail("?PHONEHEADING", 450);
    r.addString(phoneHeading_, "", {198, 52, 3000, kH}, "@s30", fn([this] { return Value(subheader_); }))
        .font.bold = true;
    r.addHRule(phoneHeading_, {52, 230}, 7333);
    // The step of 2500 is the one given to phones_ below, and the caption offsets 667 and 1479 are
    // those of the fields in its cells. Change them together.
    for (int32_t x : {0, 2500, 5000}) {
      label(phoneHeading_, x + 219, 260, "Type", 440);
      label(phoneHeading_, x + 667, 260, "Number", 800);
      label(phoneHeading_, x + 1479, 260, "Extension", 600);
      r.addHRule(phoneHeading_, {x + 115, 420}, 1917);
    }
    phones_.build([this](Id band, int32_t x, int cell) {
      // As with the ship-to cells, the functions read the slot of phone_ that belongs to this cell
      // at the time the row prints.
      const PHONE_Rec& p = phone_[static_cast<std::size_t>(cell)];
      field(band, {x + 115, 0, 540, kH}, [&p] { return Value(p.Type.clip()); }, "@s10");
      field(band, {x + 667, 0, 800, kH}, [&p] { return Value(p.Number.clip()); }, "@s14");
      field(band, {x + 1479, 0, 500, kH}, [&p] { return Value(p.Extension.clip()); }, "@s5");
    });

    contactHeading_ = r.addDetail("?CONTACTHEADING", 450);
    r.addString(contactHeading_, "", {198, 52, 3000, kH}, "@s30", fn([this] { return Value(subheader_); }))
        .font.bold = true;
    r.addHRule(contactHeading_, {52, 230}, 7333);
    label(contactHeading_, 115, 260, "Contact Name", 1600);
    label(contactHeading_, 1813, 260, "Phone", 780);
    label(contactHeading_, 2615, 260, "Extension", 500);
    label(contactHeading_, 3135, 260, "Email", 1600);
    // Under every column, the e-mail's whole width too.
    r.addHRule(contactHeading_, {115, 420}, 3135 + 4200 - 115);
    contact_ = r.addDetail("?CONTACT", kH + 6);
    // The name is put together in take(), because its parts are separate columns and the middle
    // one may be blank.
    field(contact_, {115, 0, 1680, kH}, [this] { return Value(fullName2_); }, "@s40");
    field(contact_, {1813, 0, 780, kH}, [this] { return Value(contactRow_.Phone.clip()); }, "@s14");
    field(contact_, {2615, 0, 500, kH}, [this] { return Value(contactRow_.Extension.clip()); }, "@s5");
    field(contact_, {3135, 0, 4200, kH}, [this] { return Value(contactRow_.Email.clip()); }, "@s60");

    note_ = r.addDetail("?NOTE", kH + 6);
    field(note_, {104, 0, 1000, kH}, [this] { return Value(noteRow_.Heading.clip()); }, "@s20");
    // A note without a date leaves this column blank, through dateText().
    amount(note_, {1110, 0, 600, kH}, [this] { return Value(dateText(noteRow_.Date)); }, "");
    r.addText(note_, "?NOTE:Note", {1771, 0, 5531, kH}, fn([this] { return Value(CLIP(noteRow_.Note.view())); }));
  }

  // ---- the run ----
  const ARLIMITS_Rec& f() const { return format().row; }

  void start() override {
    EMAILME = 0;
    // The page is turned here, before take() prints the first block.
    if (f().Orientation.clip() == "L") report().turnLandscape();
    // Only the value 1 counts as on, the same test take() makes before printing a section. A 0 and
    // a 2 both read "NOT Included".
    auto included = [](Byte on, const char* what) {
      return std::string(what) + (on == 1 ? " Included" : " NOT Included");
    };
    // The detail listing keeps its options in columns named for other uses: IncludeReconciledItems
    // switches the user-defined values, SeparateByJob the ship-to addresses, RetentionInAging the
    // phone numbers, SelectedInvoices the contacts and CustomersWithNoInvoices the notes. take()
    // tests the same columns, so a change to this mapping must be made in both places or the
    // parameter lines will misreport what was printed.
    setParameterLines(parameterLines(format(), {included(f().IncludeReconciledItems, "User-Defined Values"),
                                                included(f().SeparateByJob, "Ship-to Addresses"),
                                                included(f().RetentionInAging, "Additional Phone Numbers"),
                                                included(f().SelectedInvoices, "Additional Contacts"),
                                                included(f().CustomersWithNoInvoices, "Notes")}));
    // The captions of the user-defined fields, each followed by ":".
    USERDEF_Rec u;
    // The captions belong to the customer file as a whole and not to a single customer, so they
    // are read once per run, from the row keyed "ARCust".
    db::find(u, &USERDEF_Rec::KEYFILE, [](USERDEF_Rec& k) { k.File = "ARCust"; });
    // The captions are fifteen separate columns; this table of pointers lets the loop reach them
    // by index, in the same order as ud().
    const Str<40>* texts[] = {&u.U1, &u.U2, &u.U3,  &u.U4,  &u.U5,  &u.U6,  &u.U7, &u.U8,
                              &u.U9, &u.U10, &u.U11, &u.U12, &u.U13, &u.U14, &u.U15};
    for (std::size_t i = 0; i < 15; ++i) {
      captions_[i] = texts[i]->clip() + ":";
      // The cut matches the @s20 picture and comes after the colon is added, so a long caption
      // loses its colon: 20 characters plus ":" makes 21, and the first 20 remain.
      if (captions_[i].size() > 20) captions_[i].resize(20);
    }
  }

  // n must be 1 to 15. There is no range check, and any other number would index outside the
  // table.
  std::string ud(int n) const {
    const Str<40>* fields[] = {&cust_.UD1,  &cust_.UD2,  &cust_.UD3,  &cust_.UD4,  &cust_.UD5,
                               &cust_.UD6,  &cust_.UD7,  &cust_.UD8,  &cust_.UD9,  &cust_.UD10,
                               &cust_.UD11, &cust_.UD12, &cust_.UD13, &cust_.UD14, &cust_.UD15};
    return fields[n - 1]->clip();
  }

  // Prints one customer from start to finish. Only the number is used from k; everything shown
  // comes from the full row read into cust_. A customer whose row is no longer found is passed
  // over without a block.
  void take(Customer& k) override {
    // The block shows every field of the customer: the row as it stands now.
    if (!db::find(cust_, &ARCUST_Rec::KEYCUSTOMERID, [&k](ARCUST_Rec& r) { r.CustomerID = k.id; })) return;
    // The city takes the first free line below the main address. With a second address the lines
    // are Address2, then city; without one, city, then blank.
    const std::string city = listingCityLine(cust_.City.clip(), cust_.State.clip(), cust_.Zip.clip());
    const bool two = !cust_.Address2.clip().empty();
    line1_ = two ? cust_.Address2.clip() : city;
    line2_ = two ? city : std::string();
    // If the block cannot be printed, the sections are left out too, and none of their rows are
    // read.
    if (!Print(block_)) return;
    if (f().IncludeReconciledItems == 1) Print(userDefined_);
    // A copy of the number, captured by value in the functions below to start each section's read
    // and to test that a row still belongs to this customer.
    const Long id = cust_.CustomerID;
    if (f().SeparateByJob == 1) {
      std::vector<ARSHIPTO_Rec> rows;
      // The first function sets the key value to start from and the second accepts only rows of
      // this customer. The rows are gathered before printing because up to three of them share one
      // printed row.
      db::collect(rows, &ARSHIPTO_Rec::KEYCUSTOMERID, [id](ARSHIPTO_Rec& s) { s.CustomerID = id; },
                  [id](const ARSHIPTO_Rec& s) { return s.CustomerID == id; });
      // A customer without ship-to addresses gets no heading either.
      if (!rows.empty()) {
        // Must come before Print, since the heading band reads subheader_ while it prints.
        subheader_ = "Ship-To Addresses";
        Print(heading_);
        printCells(shipTos_, shipTo_, rows);
      }
    }
    if (f().RetentionInAging == 1) {
      std::vector<PHONE_Rec> rows;
      db::collect(rows, &PHONE_Rec::KEYCUSTOMERID, [id](PHONE_Rec& p) { p.CustomerID = id; },
                  [id](const PHONE_Rec& p) { return p.CustomerID == id; });
      if (!rows.empty()) {
        subheader_ = "Additional Phone Numbers";
        Print(phoneHeading_);
        printCells(phones_, phone_, rows);
      }
    }
    if (f().SelectedInvoices == 1) {
      // Contacts print one to a row, so they need not be gathered first. The flag holds the
      // heading back until a contact is found, which spares customers without contacts an empty
      // section.
      bool first = true;
      db::forEach(&CONTACT_Rec::KEYCUSTOMERID, [id](CONTACT_Rec& r) { r.CustomerID = id; },
                  [id](const CONTACT_Rec& r) { return r.CustomerID == id; },
                  [&](const CONTACT_Rec& r) {
                    if (first) {
                      subheader_ = "Additional Contacts";
                      Print(contactHeading_);
                      first = false;
                    }
                    // The controls read contactRow_ and not r, so the row is copied before the
                    // band prints.
                    contactRow_ = r;
                    // A middle name adds itself, a full stop and a blank: "J" becomes "J. "
                    // between first and last name. When it is blank, only the single blank after
                    // the first name separates the two.
                    fullName2_ = r.FirstName.clip() + " " +
                                 (r.Middle.clip().empty() ? std::string() : r.Middle.clip() + ". ") +
                                 r.LastName.clip();
                    Print(contact_);
                  });
    }
    if (f().CustomersWithNoInvoices == 1) {
      // Works like the contacts: the heading waits for the first note, and each note is copied to
      // noteRow_ before its band prints.
      bool first = true;
      db::forEach(&NOTES_Rec::KEYCUSTOMERID, [id](NOTES_Rec& n) { n.CustomerID = id; },
                  [id](const NOTES_Rec& n) { return n.CustomerID == id; },
                  [&](const NOTES_Rec& n) {
                    if (first) {
                      subheader_ = "Notes";
                      Print(heading_);
                      first = false;
                    }
                    noteRow_ = n;
                    Print(note_);
                  });
    }
  }

  // Rows of a section three across.
  template <class Rec>
  void printCells(CellRow& row, std::array<Rec, 3>& cells, const std::vector<Rec>& rows) {
    // Fills the cells from left to right and prints a row for every three records. Seven records
    // give rows of 3, 3 and 1; the bound on k stops the last row at the end of the vector.
    for (std::size_t i = 0; i < rows.size(); i += 3) {
      int filled = 0;
      for (std::size_t k = i; k < rows.size() && k < i + 3; ++k) cells[static_cast<std::size_t>(filled++)] = rows[k];
      // Cells past filled still hold records of an earlier row, so the row has to be told how many
      // are in use before it prints.
      row.show(filled);
      // A failed Print ends this section only; take() goes on to the next one.
      if (!Print(row.band())) return;
    }
  }

  // Nothing is left to print after the walk, because take() has finished every customer it was
  // given.
  void walked() override {}

  // This row and the members below are what the controls' functions read. They are overwritten in
  // place for each customer or row, never replaced by another object.
  ARCUST_Rec cust_;
  std::string line1_, line2_, subheader_, fullName2_;
  std::array<std::string, 15> captions_;
  // Three slots each, matching the three cells given to shipTos_ and phones_ and the step of three
  // in printCells().
  std::array<ARSHIPTO_Rec, 3> shipTo_;
  std::array<PHONE_Rec, 3> phone_;
  CONTACT_Rec contactRow_;
  NOTES_Rec noteRow_;
  Id block_ = 0, userDefined_ = 0, heading_ = 0, phoneHeading_ = 0, contactHeading_ = 0, contact_ = 0, note_ = 0;
  // A height of 760 holds the cell's lowest line, which starts at 583 and is 150 high, ending at
  // 733.
  CellRow shipTos_{report(), "?SHIPTO", 3, 2500, 760};
  CellRow phones_{report(), "?PHONE", 3, 2500, kH + 6};
};

}  // namespace

// The report comes first so that it outlives the listing, which keeps referring to it.
void PrintARCustDetail() {
  report::Report rpt;
  DetailListing run(rpt);
  run.RunFormat("Customer List.pdf", false);
}

}  // namespace crv::ar
