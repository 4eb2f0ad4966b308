/*
 * Builds the company that the import and export tests run in and reads back what they leave there.
 * Rows are made by filling the global record buffers inside TestCompany::add, so each add also
 * changes state the procedures under test can see. A Company has to exist before sources or
 * invoices are added, since its constructor lays down the fixture rows. The reading helpers use
 * records of their own and leave those buffers alone.
 */
#include "exchange/tests/exchange_company.h"

#include <gtest/gtest.h>

#include <fstream>

#include "exchange/importformat.h"
#include "frame/userfiles.h"
#include "platform/abc/exports.h"
#include "platform/db/rows.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jclimits.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userfile.h"

namespace exchangetest {

using namespace crv;

// The batch to import is passed through the ARB buffer, so it is cleared and set right before the
// procedure opens, whatever earlier adds left in it.
void runImport(ui::Script& s) {
  ui::runWithScript(s, [] {
    CLEAR(ARB);
    ARB.BatchID = 1;
    abc::openProcedure("ImportARInv");
  });
}

// An import source is a JCLIMITS row whose general columns hold import settings: Skip the file
// type, APJournal the duplicate choice, NameFrom and NameTo the two file names, SelectedJobs the
// customer-table switch.
Long addSource(const std::string& title, int fileType, const std::string& layout, const std::string& file,
               int duplicates, const std::string& detailFile, bool codeTable) {
  TestCompany::add(JCLIMITS, [&] {
    JCL.Report = std::string(exchange::kImportReport);
    JCL.ReportTitle = title;
    JCL.Skip = static_cast<Byte>(fileType);
    JCL.PrintOrder = "C";
    JCL.JobTo = "MM/DD/YYYY";
    JCL.NameFrom = file;
    JCL.NameTo = detailFile;
    JCL.APJournal = static_cast<Byte>(duplicates);
    JCL.SelectedJobs = codeTable ? 1 : 0;
    JCL.Layout = layout;
  });
  // The id is read from the shared buffer, so nothing may load another JCLIMITS row between the
  // add and this line.
  return JCL.LimitID;
}

void addFixture() {
  TestCompany::add(USERFILE, [] {
    USR.UserID = "ABC";
    USR.FullName = "Anne Baker";
    USR.CustomerAccess = 1;
    USR.JobAccess = 1;
    USR.CreateARInvoices = 1;  // importing invoices is entering them
  });
  TestCompany::add(SYSTEMS, [] {
    SYS.DefaultIncomeAccount = "4000";
    SYS.DefaultARAccount = "1200";
    SYS.NextARInvoice = 1001;
    SYS.DefaultDueType = "N";
    SYS.DefaultDueDays = 30;
  });
  for (const char* a : {"4000", "4100", "1200"}) TestCompany::add(GLMASTER, [&] { GLM.Account = a; });
  for (Long id : {42, 43})
    TestCompany::add(ARCUST, [&] {
      ARC.CustomerID = id;
      ARC.CustomerName = id == 42 ? "Acme Builders" : "Baker Homes";
      ARC.DueType = "N";
      ARC.DueDays = 30;
      ARC.Active = 1;
    });
  TestCompany::add(ARBATCH, [] {
    ARB.BatchID = 1;
    ARB.Description = "Mine";
    ARB.UserID = "ABC";
    ARB.SortID = 1;
  });
  // A batch under another user id, so tests have one that does not belong to ABC.
  TestCompany::add(ARBATCH, [] {
    ARB.BatchID = 2;
    ARB.Description = "Theirs";
    ARB.UserID = "XYZ";
    ARB.SortID = 2;
  });
  // The last add left batch 2 in the buffer. Going back to batch 1 and zeroing both globals gives
  // each test the same start, whatever ran before it.
  CLEAR(ARB);
  ARB.BatchID = 1;
  GLOBALREQUEST = 0;
  JOBIDLEN = 0;
}

// Members are constructed before this body runs, so company_ already exists when the fixture rows
// are added.
Company::Company() { addFixture(); }

std::string Company::writeFile(const std::string& name, const std::string& bytes) const {
  const std::string path = company_.file(name);
  // The temporary stream closes at the end of the statement, so the bytes are written out before
  // the path is returned. Binary mode keeps CR LF untranslated.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string Company::keepFile(const std::string& name, const std::string& bytes) {
  std::ofstream(ar::userFolder() + "/" + name, std::ios::binary) << bytes;
  // Returns the bare name, not the path, because a source names its files relative to the user's
  // folder.
  return name;
}

std::vector<ARINVB_Rec> Company::invoices(Long batch) {
  std::vector<ARINVB_Rec> out;
  const std::string no = std::to_string(batch);
  db::collect(out, &ARINVB_Rec::KEYBATCHNO, [&](ARINVB_Rec& k) { k.BatchNo = no; },
              [&](const ARINVB_Rec& i) { return i.BatchNo.clip() == no; });
  return out;
}

std::vector<ARDETB_Rec> Company::lines(Long invoiceId) {
  std::vector<ARDETB_Rec> out;
  db::collect(out, &ARDETB_Rec::KEYINVOICEID, [&](ARDETB_Rec& k) { k.InvoiceID = invoiceId; },
              [&](const ARDETB_Rec& l) { return l.InvoiceID == invoiceId; });
  return out;
}

Long Company::nextInvoiceNumber() {
  SYSTEMS_Rec s;
  // The filter accepts any row, so this takes the first one by record id; with the fixture that is
  // 1001 until an invoice number is drawn.
  db::first(s, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
  return static_cast<Long>(s.NextARInvoice);
}

}  // namespace exchangetest
