#pragma once
// The run of the fixed-layout order and quote documents (the sales order, the customer's
// work order, the price quote, the pick ticket and the packing slip): the module's report
// run, its body run once whatever the limits tables hold, and the output of a run that
// knows its documents.
//
// Each document closes its own page group, so "page n of m" counts that document's pages
// and the next one starts at page 1. The e-mail goes to each customer with only that
// customer's documents, each customer's PDF made of its own pages; a run of one document
// names its PDF after it, a run of several after the kind. The documents count as printed
// (`counted` is called) only when they went out: printed, written to a PDF or e-mailed; a
// preview closed without any of these, or a cancelled run, changes nothing.
//
//   struct PrintThing : DocumentRun {
//     void PrintDocuments() override { … Begin(doc); Print(band)…; End(); … }
//   };
#include <functional>
#include <string>
#include <vector>

#include "frame/reportrun.h"
#include "platform/report/report.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/sys/systems.h"

namespace crv::ar::orderprint {

// One document of the run: its customer, number, recipient and pages.
struct Document {
  Long customer = 0;
  std::string number;
  std::string emailAddress, emailName;
  int firstPage = 0, endPage = 0;
};

// The file of a document of this print in the user's own output folder (userOutputFile). After
// a run PDFFILENAME names the PDF it wrote (one document's, or the run's); an e-mailed
// customer's PDF is attached by the run itself and removed once sent.
std::string dataFile(const std::string& name);

// What the PDF of a kind of document is proposed as, the same whichever form prints it: one
// document's after the kind and its number ("Pick Ticket 1042 from Harbor Ridge
// Contracting.pdf"), several documents' after the kind ("Pick Tickets.pdf").
struct DocumentNames {
  std::string kind;  // "Pick Ticket"
  std::string many;  // "Pick Tickets.pdf"
  // One document's file, in the user's output folder.
  std::string one(const std::string& number) const;
  // The file of a run of the documents numbered so: one's own, several's (or none's) the kind's.
  std::string pdfOf(const std::vector<std::string>& numbers) const;
};
// The company's own name for its sales orders ("Sales Order" unless the settings name one).
std::string salesOrderTitle(const SYSTEMS_Rec& s);
DocumentNames salesOrderNames();
DocumentNames priceQuoteNames();
DocumentNames pickTicketNames();
DocumentNames packingSlipNames();

// Told the finished page files of every document run of this thread as they go out (a check
// of the pages' layout reads them here); empty: nobody is told.
using PagesWatch = std::function<void(const std::string& procedure, const std::vector<std::string>& pages)>;
void watchDocumentPages(PagesWatch watch);

class DocumentRun : public OnceReportFrame {
 public:
  DocumentRun(std::string procedure, report::Report& rpt);

  // The PDF of one document, of several documents of one customer, and of the whole run.
  std::function<std::string(const Document&)> pdfOfOne;
  std::string pdfOfMany;
  // Both of the above from the kind's names.
  void named(const DocumentNames& names);
  std::string emailSubject;
  // Once the documents went out: the print counts.
  std::function<void()> counted;

  // Runs; answers RequestCompleted when the documents went out, else RequestCancelled.
  int Run();
  const std::vector<Document>& documents() const { return docs_; }

 protected:
  virtual void PrintDocuments() = 0;
  // A document starts (on a new page) and ends: its pages become a group of their own.
  void Begin(Document d);
  void End();

 private:
  void TakeRecord() override { PrintDocuments(); }
  void Finish(const std::vector<std::string>& pages);

  std::vector<Document> docs_;
  bool output_ = false;
};

}  // namespace crv::ar::orderprint
