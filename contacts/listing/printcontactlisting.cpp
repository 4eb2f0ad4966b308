// The contact listing: one line per contact a saved contact listing format selects (name,
// contact person, phone, e-mail and the three contact dates) and, as the format asks, each
// contact's address, user-defined fields and activity history; the format's limits in the
// page footer.
#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "contacts/listing/contactselection.h"
#include "contacts/listing/listing.h"
#include "frame/formats/formatreport.h"
#include "frame/userfiles.h"
#include "platform/db/rows.h"
#include "platform/report/report.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/picture.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/cm/cmact.h"
#include "platform/suite/crvdata/cm/cmgroup.h"
#include "platform/suite/crvdata/cm/cmmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/userdef.h"

namespace crv::cm {

namespace {

using listing::Condition;

// A zero date means that none is set and prints as an empty text.
std::string dateText(long d) { return d == 0 ? std::string() : FORMAT(d, "@d1"); }
// Removes trailing blanks only; leading and inner ones stay.
std::string clipped(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The columns of the contact line, each box ending before the next begins; the three dates
// end at the right margin (the detail area is 8000 wide). The e-mail column is the widest
// after the name's: an address of 40 letters fits on its line, where a break would read as
// a hyphen in the address.
constexpr int32_t kName = 0, kContact = 1900, kPhone = 3050, kEmail = 3950, kDateW = 540, kFirst = 6360,
                  kLast = kFirst + kDateW + 20, kNext = kLast + kDateW + 20, kGap = 50;
// The line pitch shared by the detail bands; their heights are multiples of it plus some spare
// room, such as 5 * 150 + 20 = 770 for the address.
constexpr int32_t kLine = 150;
// Report titles in 12 points bold: the box is as high as the font's line, descenders and all.
constexpr int32_t kTitleHigh = 200;

// Prints in two stages. build() lays out the bands once, with callbacks that read members of this
// object; body() then fills those members for one contact at a time and prints the bands. A member
// must therefore be set before the band that shows it is printed, and the object must stay in
// place while the report uses the callbacks.
class ContactListing : public ar::analysis::FormatReport {
 public:
  explicit ContactListing(report::Report& r) : FormatReport("PrintContactListing", r, "CM_LISTING$PROGRESSWINDOW") {
    countedTable = &CMMASTER;
    // Called from the constructor's body, when the members that the callbacks point to already
    // exist, though they are still empty.
    build();
  }

 private:
  void build() {
    report::Report& r = report();
    r.title = "PrintContactListing";
    r.setPaper(report::paper::Letter);
    report::Font f;
    f.family = "Arial";
    f.size = 8;
    r.defaultFont = f;
    const int32_t m = 250;
    const int32_t w = r.pageWidth() - 2 * m;
    width_ = w;
    // Leaves 1000 at the top and 800 at the bottom between the margins. The header is 980 high and
    // the footer 750, so neither touches the detail area; a higher header or footer needs these
    // numbers changed too.
    r.setDetailArea({m, m + 1000, w, r.pageHeight() - 2 * m - 1000 - 800});

    // ---- page header
    const report::Id h = r.setHeader({m, m, w, 980});
    report::Font big = f;
    big.size = 12;
    big.bold = true;
    // Read through a callback because the run's date and time are not set until body() starts.
    text(h, w - 1800, 1800, [this] { return Value(FORMAT(runTime_, "@T3") + "  " + FORMAT(runDate_, "@D1")); })
        .align = report::HAlign::Right;
    // The two titles share one font and height; the company name stands 220 lower than the
    // report's title.
    for (report::Control* title : {&text(h, 0, 5000, [] { return Value(std::string("Contact Listing")); }),
                                   &text(h, 0, 5000, [] { return Value(COMPANYNAME.clip()); }, 220)}) {
      title->font = big;
      title->at.h = kTitleHigh;
    }
    report::Font head = f;
    head.bold = true;
    r.addLabel(h, {kFirst, 560, kNext + kDateW - kFirst, 150}, "Contact Dates").font = head;
    // Each heading as wide as its column.
    const std::tuple<int32_t, int32_t, const char*> heads[] = {
        {kName, kContact - kGap - kName, "Company"}, {kContact, kPhone - kGap - kContact, "Contact"},
        {kPhone, kEmail - kGap - kPhone, "Phone"},   {kEmail, kFirst - kGap - kEmail, "Email"},
        {kFirst, kDateW, "First"},                   {kLast, kDateW, "Last"},
        {kNext, kDateW, "Next"}};
    for (const auto& [x, width, caption] : heads) r.addLabel(h, {x, 740, width, 150}, caption).font = head;
    report::Pen thin;
    thin.width = 10;
    report::Pen thick;
    thick.width = 15;
    // Both rules lie at the same place, and body() hides one of them: the thick rule shows when
    // any option is on, the thin one for a plain listing.
    headRuleThin_ = r.addHRule(h, {0, 920}, w, thin).id;
    headRuleThick_ = r.addHRule(h, {0, 920}, w, thick).id;

    // ---- the contact line, plain and (with any option) bold and higher
    for (int bold = 0; bold < 2; ++bold) {
      const report::Id b = r.addDetail(bold ? "?CONTACTBOLD" : "?CONTACT", bold ? 200 : kLine + 10);
      (bold ? contactBold_ : contact_) = b;
      std::vector<report::Control*> cs;
      // A name, contact or address longer than its column wraps onto a second line (the
      // line grows) rather than losing its end.
      cs.push_back(&wrapped(b, kName, kContact - kGap - kName, [this] { return c_.Name.view(); }));
      cs.push_back(&wrapped(b, kContact, kPhone - kGap - kContact, [this] { return c_.Contact.view(); }));
      // The phone is cut to 14 characters because this column does not wrap like the name, contact
      // and e-mail.
      cs.push_back(&text(b, kPhone, kEmail - kGap - kPhone, [this] { return Value(c_.Phone.clip().substr(0, 14)); }));
      // The view points into c_, so nothing is copied, and the text is limited to its first 50
      // characters.
      cs.push_back(&wrapped(b, kEmail, kFirst - kGap - kEmail, [this] {
        const std::string_view e = c_.Email.view();
        return e.substr(0, std::min<std::size_t>(e.size(), 50));
      }));
      cs.push_back(&text(b, kFirst, kDateW, [this] { return Value(dateText(c_.FirstContact)); }));
      cs.push_back(&text(b, kLast, kDateW, [this] { return Value(dateText(c_.LastContact)); }));
      cs.push_back(&text(b, kNext, kDateW, [this] { return Value(dateText(c_.NextContact)); }));
      if (bold)
        for (report::Control* c : cs) c->font.bold = true;
    }

    // ---- address block: five lines, each printed even when empty
    address_ = r.addDetail("?ADDRESS", 5 * kLine + 20);
    // Address1 comes straight from the record; these four are texts that addressLines() composes,
    // held by pointer so that the band prints their current content.
    const std::array<const std::string*, 4> lines{&address1_, &address2_, &fax_, &web_};
    lent(address_, 200, 5000, [this] { return c_.Address1.view(); });
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string* l = lines[i];
      // The pointer is captured by value, since the loop variable is gone by the time the band
      // prints. The i + 1 leaves the first line to Address1: the city or second address line
      // stands at 150, the web line at 600.
      lent(address_, 200, 5000, [l] { return std::string_view(*l); }, static_cast<int32_t>(i + 1) * kLine);
    }
    // Space after an address that no user-defined block follows.
    blank_ = r.addDetail("?BLANK", kLine);

    // ---- user-defined block: ten captions and values in three columns
    userDefined_ = r.addDetail("?USERDEFINED", 4 * kLine + 420);
    r.addLabel(userDefined_, {200, 0, 1000, 150}, "User Defined").font = head;
    r.addBox(userDefined_, {100, 160, w - 200, 4 * kLine + 200});
    for (int n = 1; n <= 10; ++n) {
      // Fields 1 to 4 fill the first column, 5 to 7 the second and 8 to 10 the third. Field 6 gets
      // column 1, row 1: with w at 8000, x is 200 + 7600 / 3 = 2733 and y is 260 + 150 = 410.
      const int column = n <= 4 ? 0 : n <= 7 ? 1 : 2;
      const int row = n <= 4 ? n - 1 : n <= 7 ? n - 5 : n - 8;
      const int32_t x = 200 + column * (w - 400) / 3;
      const int32_t y = 260 + row * kLine;
      text(userDefined_, x, 1100, [this, n] { return Value(captions_[static_cast<std::size_t>(n - 1)]); }, y);
      // The value begins 1150 to the right of its caption and is cut to 20 characters, as it has
      // only what is left of the column's third.
      text(userDefined_, x + 1150, (w - 400) / 3 - 1200, [this, n] {
        return Value(listing::userDefined(c_, n).substr(0, 20));
      }, y);
    }

    // ---- activities
    activityHead_ = r.addDetail("?ACTIVITYHEAD", kLine + 60);
    const std::tuple<int32_t, int32_t, const char*> activityHeads[] = {
        {200, 1950, "Activity Heading"}, {2200, 1950, "Type"}, {4200, 550, "Date"}, {4800, 550, "Time"},
        {5400, w - 5400, "Notes"}};
    for (const auto& [x, width, caption] : activityHeads)
      r.addLabel(activityHead_, {x, 0, width, 150}, caption).font = head;
    r.addHRule(activityHead_, {200, kLine + 20}, w - 200);
    activity_ = r.addDetail("?ACTIVITY", kLine + 10);
    lent(activity_, 200, 1950, [this] { return a_.Heading.view(); });
    lent(activity_, 2200, 1950, [this] { return a_.Type.view(); });
    text(activity_, 4200, 550, [this] { return Value(dateText(a_.Date)); });
    // Like a zero date, a zero time prints as nothing.
    text(activity_, 4800, 550, [this] { return Value(a_.Time == 0 ? std::string() : FORMAT(a_.Time, "@T3")); });
    // The notes are lent from a_ and not copied, so a_ must keep its row until the band has been
    // printed.
    r.addText(activity_, "", {5400, 0, w - 5400, kLine},
              report::Source::view([this]() -> std::string_view { return a_.Body.view(); }));

    rule_ = r.addDetail("?RULE", 60);
    r.addHRule(rule_, {0, 30}, w, thick);

    // ---- page footer: the limits, the page number and the footer message
    const report::Id foot = r.setFooter({m, r.pageHeight() - m - 750, w, 750});
    // params_ is still empty at this point; parameters() fills it at the start of body(), before
    // the first contact is printed.
    limitColumns(foot, w, params_, kLine);
    r.addLabel(foot, {w - 900, 600, 350, 130}, "Page:");
    r.addPageNumber(foot, {w - 550, 600, 550, 130}, "@N4");
    text(foot, 0, w - 1000, [] { return Value(REPORTFOOTERMESSAGE.clip()); }, 600);
  }

  void body() override {
    PDFFILENAME = ar::userOutputFile("Contact Listing.pdf");
    EMAILME = 0;
    ar::PDFRequestFlag = 0;
    runDate_ = TODAY().value;
    runTime_ = CLOCK().value;
    // Must come before ARL is copied: the selection and the printed limits both work from f, and f
    // has to hold the dates as they stand after this call.
    listing::floatDates(ARL, runDate_);
    const ARLIMITS_Rec f = ARL;
    const std::vector<Condition> conditions = listing::readConditions(f.LimitID);
    USERDEF_Rec captions;
    // Without a caption row the report still runs: the block then prints values with empty
    // captions, and the footer's conditions lack the field's name.
    const bool haveCaptions = static_cast<bool>(
        db::find(captions, &USERDEF_Rec::KEYFILE, [](USERDEF_Rec& k) { k.File = "CMMaster"; }));
    parameters(f, conditions, haveCaptions ? &captions : nullptr);

    const bool withAddress = f.TradeInvoices != 0, withUserDefined = f.ProgressBillings != 0,
               withActivity = f.TMBillings != 0;
    // Captions are the same for every contact, so they are set once before the selection starts. A
    // caption "Region" becomes "Region:".
    if (withUserDefined)
      for (Long n = 1; n <= 10; ++n)
        captions_[static_cast<std::size_t>(n - 1)] = haveCaptions ? caption(captions, n) + ":" : std::string();
    const bool options = withAddress || withUserDefined || withActivity;
    report().hide(options ? headRuleThin_ : headRuleThick_);

    listing::selectContacts(f, listing::Dates::Tested, [&](const CMMASTER_Rec& c) {
      // The callbacks read c_ and the address texts, so both are renewed before the first band of
      // this contact is printed.
      c_ = c;
      addressLines();
      Print(options ? contactBold_ : contact_);
      if (withAddress) {
        Print(address_);
        // The user-defined block has its own box and needs no gap before it, so the blank band is
        // printed only without it.
        if (!withUserDefined) Print(blank_);
      }
      if (withUserDefined) Print(userDefined_);
      if (withActivity) activities();
      // Closes the contact after an address or activities. With user-defined fields alone no rule
      // is printed, as their box already marks the end.
      if (withAddress || withActivity) Print(rule_);
    });
  }

  void activities() {
    bool first = true;
    const Long id = c_.RecordID;
    db::forEach(&CMACT_Rec::KEYCMMID, [id](CMACT_Rec& k) { k.CMMID = id; },
                [id](const CMACT_Rec& a) { return a.CMMID == id; },
                [&](const CMACT_Rec& a) {
                  // The headings wait for the first activity, so a contact without any gets
                  // neither headings nor lines.
                  if (first) Print(activityHead_);
                  first = false;
                  // The band's callbacks read a_, so the row is copied there before printing.
                  a_ = a;
                  Print(activity_);
                });
  }

  // The city line follows the second address line, or stands in its place.
  void addressLines() {
    const std::string city = c_.City.clip(), state = c_.State.clip(), zip = c_.Zip.clip();
    // City "Austin", state "TX" and zip "78701" give "Austin, TX 78701"; without a city the comma
    // is left out as well.
    std::string cityLine = city.empty() ? state + " " + zip : city + ", " + state + " " + zip;
    // With no city and no state the text is " 78701" and loses its leading blank. If all three are
    // empty, only a blank is left, the search finds nothing, and the min limits the erase to the
    // whole text.
    if (city.empty()) cityLine.erase(0, std::min(cityLine.size(), cityLine.find_first_not_of(' ')));
    if (!c_.Address2.blank()) {
      address1_ = c_.Address2.clip();
      address2_ = cityLine;
    } else {
      address1_ = cityLine;
      // Cleared explicitly, because the text is kept from one contact to the next and would
      // otherwise show the previous contact's line.
      address2_.clear();
    }
    // The limit of 25 includes the five characters of "Fax: ", so 20 are left for the number; in
    // the same way the web address keeps 45 of its 50.
    fax_ = c_.Fax.blank() ? std::string() : ("Fax: " + c_.Fax.clip()).substr(0, 25);
    web_ = c_.Web.blank() ? std::string() : ("Web: " + c_.Web.clip()).substr(0, 50);
  }

  static std::string caption(const USERDEF_Rec& u, Long n) {
    const std::array<std::string_view, 15> all{u.U1.view(),  u.U2.view(),  u.U3.view(),  u.U4.view(),  u.U5.view(),
                                               u.U6.view(),  u.U7.view(),  u.U8.view(),  u.U9.view(),  u.U10.view(),
                                               u.U11.view(), u.U12.view(), u.U13.view(), u.U14.view(), u.U15.view()};
    // Fields count from 1 and the array from 0. A number outside 1 to 15 gives an empty text.
    return n >= 1 && n <= 15 ? clipped(std::string(all[static_cast<std::size_t>(n - 1)])) : std::string();
  }

  void parameters(const ARLIMITS_Rec& f, const std::vector<Condition>& conditions, const USERDEF_Rec* captions) {
    std::vector<std::string>& p = params_;
    // Rebuilds the footer's lines from the start; the order of the pushes is the order of the
    // lines in params_.
    p.clear();
    p.push_back("Sales > Contact Manager > Print Contact Reports");
    p.push_back("Report Title: " + f.ReportTitle.str());
    // Only the selection in force is named: a name range for 1, a group for 2 if its id is still
    // found, and nothing when all contacts are taken.
    if (f.SeparateByJob == 1) p.push_back("Contacts from " + f.NameFrom.clip() + " to " + f.NameTo.clip());
    if (f.SeparateByJob == 2) {
      CMGROUP_Rec g;
      const Long id = f.CustomerFrom;
      if (id != 0 && db::find(g, &CMGROUP_Rec::KEYGROUPID, [id](CMGROUP_Rec& k) { k.GroupID = id; }))
        p.push_back("Group: " + g.GroupName.clip());
    }
    if (f.SelectedDates == 1) {
      const std::string k = f.CustomerList.clip();
      const long from = f.DateFrom, to = f.DateTo;
      // The wording "today", "next" and "last" is used only for a floating range with an end on
      // the run date. From today to 30 days ahead with FPTo 30 reads "Next Contact Date in next 30
      // Days"; a floating range with neither end on today is printed with its dates.
      const bool fromToday = f.TMReceipts == 1 && from == runDate_, toToday = f.TMReceipts == 1 && to == runDate_;
      if (fromToday && toToday) p.push_back(k + " is Today");
      else if (fromToday) p.push_back(k + " in next " + std::to_string(f.FPTo.value().toInt64()) + " Days");
      else if (toToday) p.push_back(k + " in last " + std::to_string(f.FPFrom.value().toInt64()) + " Days");
      else if (from == to) p.push_back(k + ": " + dateText(from));
      else p.push_back(k + " between " + dateText(from) + " and " + dateText(to));
    }
    for (const Condition& c : conditions) {
      std::string line = "Customer User Defined:";
      // A condition on field 3 with caption "Region" and value "West" reads "Customer User
      // Defined: Region = West". A field number outside 1 to 15 leaves only the heading.
      if (c.field >= 1 && c.field <= 15) line += " " + (captions ? caption(*captions, c.field) : std::string()) + " = " + c.value;
      p.push_back(line);
    }
    // Done last, so that the limit of 50 characters holds for every line above.
    for (std::string& l : p) l = l.substr(0, 50);
  }

  // A text that wraps within its column and grows its band.
  report::Control& wrapped(report::Id band, int32_t x, int32_t w, std::function<std::string_view()> f) {
    return report().addText(band, "", {x, 0, w, kLine}, lentText(std::move(f)));
  }

  int32_t width_ = 0;
  long runDate_ = 0, runTime_ = 0;
  std::vector<std::string> params_;
  // Index 0 holds the caption of user-defined field 1. Only ten are printed in the block, although
  // a condition may name a field up to 15.
  std::array<std::string, 10> captions_;
  // Copies of the contact and activity being printed; the bands read these and not the rows handed
  // to the callbacks.
  CMMASTER_Rec c_;
  CMACT_Rec a_;
  std::string address1_, address2_, fax_, web_;
  report::Id contact_ = 0, contactBold_ = 0, address_ = 0, blank_ = 0, userDefined_ = 0, activityHead_ = 0,
             activity_ = 0, rule_ = 0, headRuleThin_ = 0, headRuleThick_ = 0;
};

}  // namespace

void PrintContactListing() {
  // Declared before the listing, which refers to it, so that it is destroyed after it.
  report::Report rpt;
  ContactListing run(rpt);
  run.RunFormat(ar::userOutputName("Contact Listing.pdf"), false);
}

}  // namespace crv::cm
