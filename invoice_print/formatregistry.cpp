/*
 * Keeps the program's invoice formats in one table, found by code or by the pair name chosen in
 * the suite settings, and runs previews under the numbers invoices keep. One mutex guards both
 * maps, and lookups hand out copies, so a format is used after the lock is released. Plain
 * procedures are wrapped so that their outcome is read from GLOBALRESPONSE.
 */
#include "invoice_print/formatregistry.h"

#include "frame/userfiles.h"
#include <map>
#include <mutex>

#include "invoice_print/printfields.h"
#include "platform/db/rows.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arinvprt.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/setupfile.h"
#include "platform/ui/dialogs.h"

namespace crv::ar {
namespace {

struct Registry {
  std::mutex lock;
  std::map<std::string, InvoiceFormat, std::less<>> formats;
  std::map<std::string, InvoiceFormat, std::less<>> customPairs;  // by upper-cased pair name
};

Registry& registry() {
  // Built on first use, so formats can register during static initialisation, whatever the order
  // of the source files.
  static Registry r;
  return r;
}

// Drops trailing blanks and NULs, so a padded "9050  " finds "9050". Leading blanks and case still
// count.
std::string clipped(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return std::string(s);
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

std::string userInvoiceFile(std::string_view name) { return userOutputFile(name); }

InvoiceFormatProc formatProcedure(std::function<void()> procedure) {
  return [procedure = std::move(procedure)](const InvoicePrintRequest&) {
    // A format that stops before its run must not pass for one that printed.
    GLOBALRESPONSE = RequestCancelled;
    procedure();
    // Any answer but RequestCompleted counts as not printed, including the cancel set above when
    // the procedure leaves it untouched.
    return GLOBALRESPONSE == RequestCompleted ? InvoicePrintOutcome::Printed : InvoicePrintOutcome::NotPrinted;
  };
}

void registerInvoiceFormat(InvoiceFormat format) {
  auto& r = registry();
  std::lock_guard g(r.lock);
  format.code = clipped(format.code);
  std::string code = format.code;
  // Registering a code again replaces the earlier format.
  r.formats[code] = std::move(format);
}

void unregisterInvoiceFormat(std::string_view code) {
  auto& r = registry();
  std::lock_guard g(r.lock);
  auto it = r.formats.find(clipped(code));
  if (it != r.formats.end()) r.formats.erase(it);
}

std::optional<InvoiceFormat> findInvoiceFormat(std::string_view code) {
  auto& r = registry();
  std::lock_guard g(r.lock);
  auto it = r.formats.find(clipped(code));
  if (it == r.formats.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> invoiceFormatCodes() {
  auto& r = registry();
  std::lock_guard g(r.lock);
  std::vector<std::string> codes;
  for (const auto& [code, f] : r.formats) codes.push_back(code);
  return codes;
}

void registerCustomInvoiceFormat(std::string pairName, InvoiceFormat format) {
  auto& r = registry();
  std::lock_guard g(r.lock);
  r.customPairs[upper(clipped(pairName))] = std::move(format);
}

std::optional<InvoiceFormat> customInvoiceFormat() {
  // Nothing chosen and a name nobody registered both answer nullopt, so the caller cannot tell
  // them apart.
  const std::string chosen = upper(clipped(suiteSetting("CustomInvoiceFormat")));
  if (chosen.empty()) return std::nullopt;
  auto& r = registry();
  std::lock_guard g(r.lock);
  auto it = r.customPairs.find(chosen);
  if (it == r.customPairs.end()) return std::nullopt;
  return it->second;
}

namespace {

// The work rows of a numbering pass under the numbers their invoices keep, or those it gives.
void showPassNumbers(bool given) {
  for (const WorkRowNumber& n : PassNumbers) {
    const db::Read r = db::update(&ARINVPRT_Rec::KEYRECORDID, [&n](ARINVPRT_Rec& k) { k.RecordID = n.row; },
                                  [&](ARINVPRT_Rec& row) {
                                    row.InvoiceNo = given ? n.given : n.kept;
                                    return true;
                                  });
    // A row that fails is reported and the loop goes on to the others.
    if (r.failed()) ui::MESSAGE(r.error + " Saving ARInvPrt");
  }
}

}  // namespace

// The first run sees the kept numbers and is told so by held; its answer says whether the invoices
// go out.
void previewUnderKeptNumbers(bool previewing, const std::function<bool(bool held)>& run) {
  if (!previewing || PassNumbers.empty()) {
    run(false);
    return;
  }
  showPassNumbers(false);
  bool goesOut = false;
  try {
    goesOut = run(true);
  } catch (...) {
    // Put back before the exception travels on, or the work rows would stay under their kept
    // numbers.
    showPassNumbers(true);
    throw;
  }
  showPassNumbers(true);
  // The second run comes after the given numbers are back, so what goes out bears those and not
  // the previewed ones.
  if (goesOut) run(false);
}

}  // namespace crv::ar
