#pragma once
// The run every invoice format shares. A format prints the current user's rows of the
// invoice print work file (ARINVPRT with their ARDETPRT lines), one invoice per row, through
// the module's report run: progress window, cancel, preview with print, PDF, e-mail and
// export, direct printing, "Nothing to Print...". The rows themselves drive the run, so
// every row prints whatever other tables hold.
//
// Beyond the module's report output an invoice run knows its invoices: each one's pages,
// customer and number. So a PDF is named after the one invoice it holds (in the data
// folder, the name made safe as a file name), the e-mail of one invoice goes to the
// customer's recipients (the user picks among several), and the e-mail of a run over many
// customers goes to each customer with only that customer's invoices.
//
//   struct ART13006C : InvoiceFormatRun {
//     ART13006C() : InvoiceFormatRun(traits, layout) {}
//     void PrintInvoice() override { … PrintBand("INVOICEDET"); … }
//   };
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "frame/reportrun.h"
#include "invoice_print/formlayout.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/str.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/ar/arinvprt.h"

namespace crv::ar {
// The customer of the invoice printed last in a run of one invoice (MOD:EmailCustomerID).
inline ULong EmailCustomerID = 0;
}  // namespace crv::ar

namespace crv::ar::invprint {

// The values the formats work out for each invoice; the layouts and export lines name them.
struct InvoiceValues {
  Dec<15, 2> SalesTax, TotalAmt, ChangeOrder;
  Str<27> Message1;
  Str<19> Message2;
  // The job's line: "Job " number ": " name, or a billing's "Progress Billing for Job: " number
  // " - " name: room for the longest number and name, so the line reaches its picture whole.
  Str<100> JobTitle;
  Str<25> SubRetention;
  Str<12> CurrentPercentComplete;
  Str<9> PriorBillingsPercent, PriorRetentionPer;
  Str<10> ShipToText, JobNumberPrompt;
  Str<20> TotalPrompt;
  Date CutoffDate = 0;
  Str<50> ProjectManager;
  Str<1000> NQBody;  // the note of the invoice
};

// A value by its layout name: InvoiceValues, the company block, the note text, the phone and
// fax texts, the footer message, then any dictionary field ("ARIP:Memo").
report::Source resolveValue(std::string_view name, void* values);

struct FormatTraits {
  const char* name;            // the procedure's name ("ART13006C")
  bool progress = false;       // a progress format: "Progress Billing" PDF names
  bool exports = true;         // offers "Export This Invoice"
  const char* exportCaption = "Export This Invoice";
};

// What the layout code of a logo row asks for: the picture, the company block, and the
// block moved to stand just right of the picture ("N" block only, "B" neither, "L" picture
// only, "C" side by side; anything else both at their places).
struct LogoLayout {
  bool picture = true;
  bool companyBlock = true;
  bool besideCompany = false;
};
LogoLayout logoLayoutOf(std::string_view code);
// A logo's printed size: at most 850 high with its proportions kept, then scaled by
// `percent` (50 to 250; any other value counts as 100).
struct LogoSize {
  int32_t w = 0, h = 0;
};
LogoSize scaledLogo(int32_t w, int32_t h, long percent);

class InvoiceFormatRun : public ReportFrame {
 public:
  InvoiceFormatRun(const FormatTraits& traits, const LayoutTable& layout);
  // Runs the format; answers and leaves in GLOBALRESPONSE RequestCompleted when the invoices
  // went out (printed, made into a PDF or e-mailed), RequestCancelled when the user closed the
  // preview, cancelled the PDF or the recipients, or the run stopped before its output. The
  // preview of a pass that numbers invoices shows the numbers they keep if nothing goes out;
  // what the clerk then sends out is made again under the numbers the pass gives.
  int Run();

  // One printed invoice of the run: its pages (indices into the run's page list, from and
  // one past the last), customer and number.
  struct Printed {
    ULong customer = 0;
    std::string invoiceNo;
    int firstPage = 0, endPage = 0;
  };
  const std::vector<Printed>& printed() const { return printed_; }

  // The end of the run once its pages exist: preview or print, then PDF, e-mail and export.
  void Finish(const std::vector<std::string>& pages);

 protected:
  // Once the report is open, before the first invoice: the drawn form for "&Preview".
  virtual void FirstEvent();
  // One invoice: ARIP holds the row.
  virtual void PrintInvoice() = 0;
  // After the last invoice, before the output: the closing export lines.
  virtual void AfterLast() {}

  // ---- for the formats ----
  bool PrintBand(std::string_view band);
  void Hide(std::string_view control);
  void Show(std::string_view control, bool on = true);
  void SetPicture(std::string_view control, std::string picture);
  // The customer (ARC), the job (JCH): blank buffers when the row names none on file.
  void ReadCustomer();
  void ReadJob();
  // The project manager of the row's job: the first (or last) manager on file.
  void ReadProjectManager(bool first);
  // The note of the row: NQBody holds it and the note controls are shown; false (hidden)
  // when the row has none.
  bool FindNote(std::initializer_list<std::string_view> noteControls);
  // "Customer Phone: " / "Customer Fax: " and the number under the company's options (with
  // captions false: the number alone).
  void PhoneAndFax(bool captions = true);
  // The invoice's lines in order: each in ARDP, `each` called per line.
  template <class F>
  void ForEachLine(F each) {
    forEachLine(std::function<void()>(std::move(each)));
  }
  // Tax, discount texts, tax-exempt switch and total of a trade invoice.
  void TradeValues(std::string_view taxControl, std::string_view taxCodeControl);
  // Unit price and quantity pictures that follow the value's decimals.
  void LinePictures(std::string_view qtyControl, std::string_view priceControl);
  // An export line: text with "{name}" (clipped text), "{name:a}" (amount "n-15.2"),
  // "{name:b}" (blank when zero), "{name:d}" (date "d1b"), "{name:n}" (plain number),
  // "{name:p}" (text with its leading blanks kept).
  void Export(std::string_view line);
  void ExportLines(std::initializer_list<std::string_view> lines);
  // Closes the invoice's page group: "?PP?" becomes its page count.
  void NumberPages();
  // The company's logo on IMAGE1 (its universal logo, or the one kept for the invoice format
  // code), at most 0.85 inch high with its proportions kept; none: the control stays empty.
  void PlaceLogo();
  // The controls of the company block: CoName and CoLine1 to CoLine7.
  std::vector<report::Id> companyBlock() const;

  report::Report rpt;
  InvoiceValues v;
  FormatTraits traits;

 private:
  bool OpenView() override;
  bool ReadNext() override;
  void TakeRecord() override;
  void OpenReport() override;
  void forEachLine(const std::function<void()>& each);
  std::string exportValue(std::string_view name, char kind);

  std::vector<Printed> printed_;
  ARINVPRT_Rec lastRow_{};  // the last invoice printed, for the closing lines
  std::size_t userRows_ = 0;
  bool output_ = false;  // Finish sent the pages somewhere
  // What the preview of a pass that numbers invoices chose to do with its pages (shown with the
  // numbers the invoices keep): the run is made again with the given numbers for that output.
  struct OutputChoice {
    bool print = false;
    Byte pdf = 0, email = 0, exportIt = 0;
  };
  bool numbersHeld_ = false;  // the rows show the kept numbers (PassNumbers)
  std::optional<OutputChoice> replay_;
};

// The recipients of one customer's invoices: the customer's own address (its contact's or
// its own name), then each contact with an address; the first ticked. None: one ticked row
// "add recipient here ..." without an address.
void FillRecipients(ULong customerId);

// The file of a document of this print in the user's own output folder (userOutputFile); the
// run leaves it in PDFFILENAME, or attaches it and removes it once e-mailed.
std::string DataFile(std::string_view name);

}  // namespace crv::ar::invprint
