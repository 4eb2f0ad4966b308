/*
 * Runs an external card program for one charge and turns its text answer into a record for the
 * caller. CardProgramRun gathers the customer's stored cards, lets the clerk pick one or go
 * without, and builds the argument list; runAndWait starts the program and blocks until it ends.
 * ChargeItProReadFile then reads the answer by line position into the CardProgramResult queue.
 * Writer and reader both find the file through cardProgramResultFile, so USERID must stay the same
 * from the start of a run to the reading.
 */
#include "cards/chargeitpro.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "platform/abc/abc.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/cs/csauth.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/import.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvmisc/cardkeys.h"
#include "platform/suite/crvmisc/setupfile.h"
#include "platform/ui/ui.h"

extern char** environ;

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;

constexpr std::string_view kProfileReport = "CustomerCreditCard";
constexpr std::string_view kDefaultFolder = "C:\\ChargeItPro\\CIPCMD";

std::string joined(std::string folder, std::string_view name) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + std::string(name);
}

// The picture pads to a fixed width, so the leading blanks are cut before the text is joined to an
// option: 12.5 becomes "12.50", and the option reads "-be:12.50".
std::string amountText(Real v) {
  std::string t = FORMAT(Decimal::fromDouble(v, 2), "@n18.2");
  const std::size_t first = t.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : t.substr(first);
}

// The cashier: the signed-in user's first and last name.
std::string cashierName() {
  USR.UserID = USERID;
  if (Access::get(USERFILE).TryFetch(USR.KEYUSERID) != Level::Benign) return {};
  std::string name = USR.FirstName.clip();
  const std::string last = USR.LastName.clip();
  if (!last.empty()) name += (name.empty() ? "" : " ") + last;
  return name;
}

// Starts the program with its arguments (no shell) and waits for it; false when it could
// not be started (the reason left in `why`).
bool runAndWait(const std::vector<std::string>& argv, std::string& why) {
  // The pointers refer to the strings in argv, which therefore must stay alive and unchanged until
  // the spawn. The list needs a null at its end, and argv needs at least the program, since
  // args[0] is also the path to start.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ);
  // posix_spawn returns the error number itself, so the reason comes from rc and not from errno.
  if (rc != 0) {
    why = std::strerror(rc);
    return false;
  }
  int status = 0;
  // A signal can interrupt the wait before the program has ended; the wait is then repeated, as
  // the result file is read right after this returns. True says only that the program was started:
  // its outcome comes from the result file.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

// The first three fields feed the list columns. Profile is not shown; runProgram sends it as the
// -bs option for the highlighted row.
struct ProfileRow {
  Str<10> Type;
  Str<20> Number;  // masked
  Str<10> Expires;
  Long Profile = 0;
};

class CardProgramRun {
 public:
  CardProgramRun(std::string_view kind, Real invoiceAmount, ULong customerId, std::string_view po,
                 std::string_view invoice, Real chargeAmount)
      : Kind(CLIP(kind)), InvoiceAmount(invoiceAmount), CustomerId(customerId), PoNumber(CLIP(po)),
        InvoiceNumber(CLIP(invoice)), ChargeAmount(chargeAmount) {
    Window& w = QuickWindow;
    w.at(0, 0, 260, 150).icon("cc.ico");
    w.string("?Intro",
             "This customer has the following credit card(s) on file. You may use a card in the list or "
             "choose to use a different card.")
        .at(6, 4, 248, 20);
    w.list("?List").at(6, 26, 248, 70).from(ProfileList.source()).columns(ProfileList.formats());
    Control& choice = w.option("?LOC:SELECTEDCARD", "", SelectedCard).at(6, 100, 248, 24);
    w.within(choice, [&] {
      w.radio("?LOC:SELECTEDCARD:Radio1", "Use Highlighted Card", 0).at(10, 102);
      w.radio("?LOC:SELECTEDCARD:Radio2", "Use a card not in the list or swipe card", 1).at(10, 112);
    });
    w.button("?Proceed", "&Proceed").at(150, 130, 50, 14).def();
    w.button("?Cancel", "&Cancel").at(204, 130, 50, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // The customer's stored cards, in key order.
  void loadProfiles() {
    FREE(Profiles);
    if (Kind == "GenericVoid" || CustomerId == 0) return;
    CLEAR(ARLIMITS);
    ARL.Report = kProfileReport;
    SET(ARL.KEYREPORT, ARL.KEYREPORT);
    // The read relies on the rows of one report standing together in the key, so the first other
    // report ends it. Other customers' rows can lie among them and are skipped.
    while (NEXT(ARLIMITS)) {
      if (ARL.Report != kProfileReport) break;
      if (ARL.CustomerFrom != static_cast<Long>(CustomerId)) continue;
      ProfileRow& r = Profiles.buffer();
      r.Type = ARL.CardType;
      std::string masked = maskedCardNumber(ARL.CardNumberText.clip());
      masked.erase(0, masked.find_first_not_of(' '));
      r.Number = masked;
      r.Expires = ARL.CardExpires;
      r.Profile = ARL.CardProfile;
      ADD(Profiles);
    }
  }

  void runProgram() {
    const std::string folder = cardProgramFolder();
    const std::string program = joined(folder, "CIPCMD.exe");
    const std::string result = cardProgramResultFile();
    // Each element reaches the program as one argument, so blanks in a folder or a cashier's name
    // need no quotes. The customer, PO and invoice options get a fixed word when there is no
    // value, so they are never sent empty: customer 0 gives "-bl:CashCustomer".
    std::vector<std::string> argv{program,
                                  "-aa:" + joined(mapPath(INIPATH.clip()), "CIPSetup.xml"),
                                  "-ab:" + Kind,
                                  "-ac:" + result,
                                  "-ad:txt",
                                  "-be:" + amountText(ChargeAmount),
                                  "-bj:" + cashierName(),
                                  "-bl:" + (CustomerId == 0 ? std::string("CashCustomer") : std::to_string(CustomerId)),
                                  "-bm:" + (PoNumber.empty() ? std::string("NoPONumber") : PoNumber),
                                  "-br:" + (InvoiceNumber.empty() ? std::string("NoInvoiceNumber") : InvoiceNumber),
                                  "-bn:" + amountText(InvoiceAmount)};
    if (SelectedCard == 0 && Profiles.RECORDS() > 0) {
      const int row = CHOICE("?List");
      // CHOICE counts from 1, and the check keeps GET from being asked for a row that is not
      // there. GET brings the row into the queue buffer, where the profile number is taken.
      if (row >= 1 && row <= Profiles.RECORDS()) {
        GET(Profiles, row);
        argv.push_back("-bs:" + std::to_string(Profiles.buffer().Profile));
      }
    }
    std::string shown;
    for (const std::string& a : argv) shown += (shown.empty() ? "" : " ") + a;
    MESSAGE(shown);
    // A result left by an earlier run is never read as this run's.
    REMOVE(result);
    std::string why;
    if (!runAndWait(argv, why)) MESSAGE("The card program could not be started: " + why, "Card Program", ICON::Exclamation);
    // This runs after a failed start too, so the caller still gets a fresh entry, blank because
    // there is no result to read.
    ChargeItProReadFile();
  }

  std::string Kind;
  Real InvoiceAmount;
  ULong CustomerId;
  std::string PoNumber, InvoiceNumber;
  Real ChargeAmount;
  Byte SelectedCard = 0;
  bool RanAtOnce = false;
  Queue<ProfileRow> Profiles;
  QueueList<ProfileRow> ProfileList{Profiles,
                                    {
                                        Column(&ProfileRow::Type, "Type", 50).named("ARL:CardType"),
                                        Column(&ProfileRow::Number, "Card Number", 120).named("ARL:CardNumberText"),
                                        Column(&ProfileRow::Expires, "Expires", 50).named("ARL:CardExpires"),
                                    }};
  Window QuickWindow{"P503$WINDOW", "Select a Credit Card"};

  // ThisWindow is declared last because its constructor is given QuickWindow, and members are
  // built in the order they are declared; the list likewise comes after the Profiles queue it
  // refers to.
  struct ThisWindowClass : ProcedureWindow {
    CardProgramRun& p;
    explicit ThisWindowClass(CardProgramRun& proc) : ProcedureWindow(proc.QuickWindow, "ChargeItProProcess"), p(proc) {
      relates({ARLIMITS, USERFILE, CSAUTH, CSAUTHB});
    }

    Level SetUp() override {
      p.loadProfiles();
      if (p.Kind != "GenericVoid" && p.CustomerId != 0 && p.Profiles.RECORDS() == 0) {
        // No stored card: the program asks for one at once, and there is nothing to choose.
        p.SelectedCard = 1;
        p.runProgram();
        return Level::Notify;
      }
      return Level::Benign;
    }

    void Opened() override {
      // With the first row highlighted, Proceed finds a valid row even when the clerk touches
      // nothing.
      if (p.Profiles.RECORDS() > 0) p.QuickWindow["?List"].setSelected(1);
      DISPLAY();
    }

    Level TakeAccepted() override {
      Window& w = p.QuickWindow;
      const int f = ACCEPTED();
      if (f == w.feq("?Proceed")) {
        Update();
        p.runProgram();
        POST(EVENT::CloseWindow);
        return Level::Notify;
      }
      if (f == w.feq("?Cancel")) {
        POST(EVENT::CloseWindow);
        return Level::Notify;
      }
      return ProcedureWindow::TakeAccepted();
    }
  } ThisWindow{*this};
};

// The value of a result line: from the second character after its first ":" (the whole
// line from its second character when it has none), clipped.
std::string lineValue(std::string_view line) {
  // For "Result: Approved" the colon is character 7, so from is 8 and the blank after the colon is
  // passed over, giving "Approved". With no colon INSTRING gives 0 and from is 1. A line that ends
  // at its colon gives an empty value.
  const long colon = INSTRING(":", line);
  const std::size_t from = static_cast<std::size_t>(colon) + 1;  // 0-based start of char colon+2
  if (from >= line.size()) return {};
  return CLIP(line.substr(from));
}

// A number of the result file; 0 when it is none or out of range.
Decimal numberOf(std::string_view v) {
  try {
    return Decimal::fromText(v);
  } catch (const std::exception&) {
    return Decimal(0);
  }
}

// The value goes through numberOf first and must then fit a 32-bit Long: "3000000000" gives 0
// rather than a wrapped number. The catch covers an exception from toInt64 as well.
Long wholeOf(std::string_view v) {
  try {
    const long long n = numberOf(v).toInt64();
    return n > 2147483647LL || n < -2147483648LL ? 0 : static_cast<Long>(n);
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

std::string cardProgramFolder() {
  std::string f = suiteSetting("ChargeItPro Folder");
  if (f.empty()) f = std::string(kDefaultFolder);
  return mapPath(f);
}

std::string cardProgramResultFile() {
  if (USERID.blank()) return joined(cardProgramFolder(), "cipout.txt");
  return joined(cardProgramFolder(), "cipout_" + safeFileName(USERID.clip()) + ".txt");
}

void ChargeItProProcess(std::string_view kind, Real invoiceAmount, ULong customerId, std::string_view poNumber,
                        std::string_view invoiceNumber, Real chargeAmount) {
  CardProgramRun run(kind, invoiceAmount, customerId, poNumber, invoiceNumber, chargeAmount);
  run();
  // Set after the run because operator() has just stored the window's own response in the same
  // global.
  GLOBALRESPONSE = RequestCancelled;
}

void ChargeItProReadFile() {
  const std::string result = cardProgramResultFile();
  FREE(CardProgramResult);
  CardProgramResultEntry& e = CardProgramResult.buffer();
  // A missing or empty result reads as an empty one, never as the run before.
  e = CardProgramResultEntry{};
  const bool wasOpen = db::isOpen(IMPORT);
  if (wasOpen) CLOSE(IMPORT);
  const std::string scratch = NAME(IMPORT);
  REMOVE(scratch);
  // The tests run in order and stop at the first failure, so IMPORT is opened only on a fresh
  // copy.
  if (EXISTS(result) && COPY(result, scratch) && OPEN(IMPORT)) {
    SET(IMPORT);
    int n = 0;
    while (NEXT(IMPORT)) {
      ++n;
      const std::string v = lineValue(IMP.Record.clip());
      // The position alone decides the field; the label before the colon is not looked at. A line
      // without a value must still be counted, or the later values would land one field too early.
      switch (n) {
        case 1: e.Result = v; break;
        case 2: e.ResultMessage = v; break;
        case 3: e.TransactionType = v; break;
        case 4: e.ReferenceNumber = v; break;
        case 5: e.ApprovedAmount = numberOf(v); break;
        case 6: e.AuthCode = v; break;
        case 7: e.CardType = v; break;
        case 8: e.EntryMode = v; break;
        case 9: e.MaskedAccount = v; break;
        case 10: e.RequestedAmount = numberOf(v); break;
        case 11: e.TaxAmount = numberOf(v); break;
        case 12: e.TipAmount = numberOf(v); break;
        case 13: e.ProfileNumber = wholeOf(v); break;
        case 14: e.AVSResult = v; break;
        case 15: e.ReceiptText = v; break;
        case 16: e.Cashier = v; break;
        case 17: e.CVVResult = v; break;
        case 18: e.InvoiceNumber = v; break;
        case 19: e.CustomerID = v; break;
        case 20: e.PONumber = v; break;
        case 21: e.BatchNumber = v; break;
        case 22: e.TransactionDate = v; break;
        case 23: e.TransactionTime = v; break;
        case 24: e.ResponseCode = wholeOf(v); break;
        case 25: e.AcquirerReference = v; break;
        case 26: e.Last4 = v; break;
        default: break;  // read and ignored
      }
    }
    CLOSE(IMPORT);
    REMOVE(scratch);
  }
  // Reached whether or not a result was read, so the queue holds exactly one entry after a call.
  ADD(CardProgramResult);
  if (wasOpen) OPEN(IMPORT);
}

}  // namespace crv::ar
