/*
 * Compares a customer record with a copy taken earlier and writes the differences as a readable
 * note. takeCustomerChangeCopy has to run before the user edits the record, since
 * describeCustomerChanges sets that copy against the record's current fields. Each difference adds
 * one to a count and one line to a text, both held by a NoteWriter, and the count then words the
 * header put above the lines. A field takes part when both functions handle it, so a new one needs
 * a member in the copy, an assignment and a comparison.
 */
#include "customers/updatearcust_changelog.h"

#include <string_view>

#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"

namespace crv::ar {

namespace {

// Limit for the whole note, header and line ends included.
constexpr std::size_t kNoteLimit = 1000;
constexpr const char* kEol = "\r\n";

// A byte as the note keeps it: whole days never exceed three digits.
Byte dayByte(const Dec<3, 0>& days) { return static_cast<Byte>(days.value().toInt64() & 0xFF); }

// Drops the leading blanks a formatted value may carry: two blanks and "ab" give "ab". Text of
// blanks alone has no first character to keep and gives an empty string.
std::string leftTrimmed(std::string s) {
  const std::size_t at = s.find_first_not_of(' ');
  return at == std::string::npos ? std::string() : s.substr(at);
}

std::string dateText(Date d) { return leftTrimmed(FORMAT(d, parsePicture("@d1"))); }
// The tax rate is a floating-point number and the other rates are decimals, hence two overloads
// with one picture. Trailing blanks are cut so that the percent sign follows the number directly.
std::string rateText(double v) { return CLIP(FORMAT(v, "@n7.2")) + "%"; }
std::string rateText(const Decimal& v) { return CLIP(FORMAT(v, "@n7.2")) + "%"; }
std::string amountText(const Decimal& v) { return FORMAT(v, "@n-$14.2"); }

// Collects the lines and the number of changes. The two are kept apart: line() does not count, so
// code that writes a line itself must call count() once for that field, or the header's number
// will not match the list. text() and flag() do both.
class NoteWriter {
 public:
  void line(std::string text) {
    lines_ += CLIP(text);
    lines_ += kEol;
  }
  void count() { ++changes_; }

  // A text field: changed, added or removed; `changedOnly` fields have only the changed form.
  template <std::size_t N>
  void text(std::string_view name, const Str<N>& before, std::string_view now, bool changedOnly = false) {
    // Both sides lose their trailing blanks before the comparison, so padding alone is no change.
    const std::string old = before.clip();
    const std::string cur = CLIP(now);
    if (old == cur) return;
    count();
    // The values differ here, so at most one is empty. From "Reno" to "Elko" is a change, from
    // empty to "Elko" an addition, from "Reno" to empty a removal; with changedOnly all three are
    // worded as a change.
    if (changedOnly || (!old.empty() && !cur.empty())) {
      line("> " + std::string(name) + " changed from '" + old + "' to '" + cur + ".'");
    } else if (old.empty()) {
      line("> " + CLIP(name) + " of '" + cur + "' was added.");
    } else {
      line("> " + CLIP(name) + " of '" + old + "' was removed.");
    }
  }
  void flag(Byte before, Byte now, const char* on, const char* off) {
    // The bytes are compared as they stand; the line is then chosen by whether the new one is
    // zero.
    if (before == now) return;
    count();
    line(now ? on : off);
  }

  int changes() const { return changes_; }
  const std::string& lines() const { return lines_; }

 private:
  int changes_ = 0;
  std::string lines_;
};

}  // namespace

CustomerChangeCopy takeCustomerChangeCopy(const ARCUST_Rec& c) {
  CustomerChangeCopy k;
  k.CustomerName = c.CustomerName;
  k.Address = c.Address;
  k.Address2 = c.Address2;
  k.City = c.City;
  k.State = c.State;
  k.Zip = c.Zip;
  k.Phone = c.Phone;
  k.Fax = c.Fax;
  k.Email = c.Email;
  k.WebSite = c.WebSite;
  k.Contact = c.Contact;
  k.Active = c.Active;
  k.CreditHold = c.CreditHold;
  k.PrintStatements = c.PrintStatements;
  k.MailingList = c.MailingList;
  k.NonTaxPermit = c.NonTaxPermit;
  k.NonTaxPermitExpires = c.NonTaxPermitExpires;
  k.Type = c.Type;
  k.TaxCode = c.TaxCode;
  k.TaxRate = c.TaxRate;
  k.FinanceCharge = c.FinanceCharge;
  k.CreditLimit = c.CreditLimit;
  k.PriceLevel = c.PriceLevel;
  k.DueTerms = c.DueTerms;
  // The copy holds the days as a byte, so describeCustomerChanges must pass the current value
  // through dayByte too before comparing. The same goes for DiscountDays below.
  k.DueDays = dayByte(c.DueDays);
  k.DueType = c.DueType;
  k.DiscountTerms = c.DiscountTerms;
  k.DiscountType = c.DiscountType;
  k.DiscountDays = dayByte(c.DiscountDays);
  k.DiscountRate = c.DiscountRate;
  // The record has ten separate fields and the copy one array, so UD1 lands in UD[0] and UD10 in
  // UD[9].
  const Str<40>* ud[10] = {&c.UD1, &c.UD2, &c.UD3, &c.UD4, &c.UD5, &c.UD6, &c.UD7, &c.UD8, &c.UD9, &c.UD10};
  for (std::size_t i = 0; i < 10; ++i) k.UD[i] = *ud[i];
  return k;
}

CustomerChangeNote describeCustomerChanges(const CustomerChangeCopy& b, const ARCUST_Rec& n,
                                           const std::array<std::string, 10>& labels) {
  // The order of the tests below is the order of the lines in the note.
  NoteWriter w;
  w.text("Customer Name", b.CustomerName, n.CustomerName.view(), true);
  w.text("Address", b.Address, n.Address.view());
  w.text("Address 2", b.Address2, n.Address2.view());
  w.text("City", b.City, n.City.view());
  w.text("State", b.State, n.State.view());
  w.text("Zip", b.Zip, n.Zip.view());
  w.text("Phone", b.Phone, n.Phone.view());
  w.text("Fax", b.Fax, n.Fax.view());
  w.text("Email", b.Email, n.Email.view());
  w.text("WebSite", b.WebSite, n.WebSite.view());
  w.text("Contact", b.Contact, n.Contact.view());
  w.flag(b.Active, n.Active, "> Customer marked Active", "> Customer marked Inactive");
  w.flag(b.CreditHold, n.CreditHold, "> Customer placed on Credit Hold", "> Customer removed from Credit Hold");
  w.flag(b.PrintStatements, n.PrintStatements, "> Print Statements turned on", "> Print Statements turned off");
  w.flag(b.MailingList, n.MailingList, "> Customer added to Mailing List", "> Customer removed from Mailing List");
  w.text("Non-Tax Permit # ", b.NonTaxPermit, n.NonTaxPermit.view());

  // A zero date means none is set. As the two differ, they cannot both be zero, which leaves
  // changed, added and removed.
  if (b.NonTaxPermitExpires != n.NonTaxPermitExpires) {
    w.count();
    const Date old = b.NonTaxPermitExpires;
    const Date cur = n.NonTaxPermitExpires;
    if (old != 0 && cur != 0) {
      w.line("> Non-Tax Permit Expiration date changed from " + dateText(old) + " to " + dateText(cur));
    } else if (cur != 0) {
      w.line("> Non-Tax Permit Expiration date of " + dateText(cur) + " was added.");
    } else {
      w.line("> Non-Tax Permit Expiration date of " + dateText(old) + " was removed.");
    }
  }
  // The note gives just the new type; any value but "O" is reported as Balance Forward.
  if (b.Type != n.Type.view()) {
    w.count();
    w.line(n.Type == "O" ? "> Customer Type changed to Open Item" : "> Customer Type changed to Balance Forward");
  }
  if (b.TaxCode != n.TaxCode.view()) {
    w.count();
    w.line("> Tax Code changed from " + b.TaxCode.clip() + " to " + n.TaxCode.clip());
  }
  if (b.TaxRate != n.TaxRate) {
    w.count();
    w.line("> Tax Rate changed from " + rateText(b.TaxRate) + " to " + rateText(n.TaxRate));
  }
  if (b.FinanceCharge.value() != n.FinanceCharge.value()) {
    w.count();
    w.line("> Finance Charge Rate changed from " + rateText(b.FinanceCharge.value()) + " to " +
           rateText(n.FinanceCharge.value()));
  }
  if (b.CreditLimit.value() != n.CreditLimit.value()) {
    w.count();
    w.line("> Credit Limit changed from " + amountText(b.CreditLimit.value()) + " to " +
           amountText(n.CreditLimit.value()));
  }
  if (b.PriceLevel != n.PriceLevel) {
    w.count();
    w.line("> Price Level changed from " + std::to_string(b.PriceLevel) + " to " + std::to_string(n.PriceLevel));
  }
  if (b.DueTerms != n.DueTerms.view()) {
    w.count();
    w.line("> Due Terms changed from " + b.DueTerms.clip() + " to " + n.DueTerms.clip());
  }
  if (b.DueType != n.DueType.view()) {
    w.count();
    w.line(n.DueType == "N" ? "> Due Type changed to 'Number of Days from Invoice Date'"
                            : "> Due Type changed to 'Day of Month'");
  }
  // The wording follows the current DueType, not the earlier one. Going from a day of month, 10,
  // to "N" with 30 days gives two lines and counts as two changes: the new type, then "Number of
  // Days until Due changed to 30". The discount pair below works alike.
  if (b.DueDays != dayByte(n.DueDays)) {
    w.count();
    const std::string days = std::to_string(dayByte(n.DueDays));
    w.line(n.DueType == "N" ? "> Number of Days until Due changed to " + days
                            : "> Due Day of Month changed to " + days);
  }
  if (b.DiscountTerms != n.DiscountTerms.view()) {
    w.count();
    w.line("> Discount Terms changed from " + b.DiscountTerms.clip() + " to " + n.DiscountTerms.clip());
  }
  if (b.DiscountType != n.DiscountType.view()) {
    w.count();
    w.line(n.DiscountType == "N" ? "> Discount Type changed to 'Number of Days from Invoice Date'"
                                 : "> Discount Type changed to 'Day of Month'");
  }
  if (b.DiscountDays != dayByte(n.DiscountDays)) {
    w.count();
    const std::string days = std::to_string(dayByte(n.DiscountDays));
    w.line(n.DiscountType == "N" ? "> Number of Days until Discount Expires changed to " + days
                                 : "> Discount Expires Day of Month changed to " + days);
  }
  if (b.DiscountRate.value() != n.DiscountRate.value()) {
    w.count();
    w.line("> Discount Rate changed from " + rateText(b.DiscountRate.value()) + " to " +
           rateText(n.DiscountRate.value()));
  }
  // Pointers in the same order as in takeCustomerChangeCopy, so index 2 compares UD3 with its copy
  // and names it by labels[2]. All three must keep that order.
  const Str<40>* ud[10] = {&n.UD1, &n.UD2, &n.UD3, &n.UD4, &n.UD5, &n.UD6, &n.UD7, &n.UD8, &n.UD9, &n.UD10};
  for (std::size_t i = 0; i < 10; ++i) {
    if (b.UD[i] == ud[i]->view()) continue;
    w.count();
    w.line("> " + CLIP(labels[i]) + " changed from " + b.UD[i].clip() + " to " + ud[i]->clip());
  }

  CustomerChangeNote note;
  note.changes = w.changes();
  // Without changes the text stays empty, with no header, and the caller can go by the count.
  if (note.changes == 0) return note;
  note.text = note.changes == 1
                  ? std::string("The following change was made to this customer record:")
                  : "The following " + std::to_string(note.changes) + " changes were made to this customer record:";
  note.text += kEol;
  note.text += w.lines();
  // Passing the text through a fixed-width string cuts it at the limit. A long list loses its end,
  // possibly in the middle of a line, while changes still counts all the differences.
  note.text = Str<kNoteLimit>(note.text).str();
  return note;
}

}  // namespace crv::ar
