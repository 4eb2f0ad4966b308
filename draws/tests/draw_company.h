#pragma once
// A company for the draw tests (crv::TestCompany): the ledger of 2026 with today pinned to
// 15 March 2026, customer 1 on 30-day terms, invoice batch 1, and draw job "J1" with two phases
// (1,000.00 at 5 % retainage, nothing billed; 2,000.00 billed in full by application 1 with
// 100.00 retained) and an approved change order of 500.00 not yet in the draw. Cost codes are
// 3 characters long (the company setting and COSTCODELEN).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/testing/company.h"

namespace drawtest {

using crv::Decimal;
using crv::Long;

// The text of a PDF as pdftotext lays it out, runs of blanks squeezed to one; empty when it
// cannot be read.
std::string pdfText(const std::string& pdf);

// The PDF the last print handed on in PDFFILENAME when it is named `name`: the user's own
// file; that no file of the name lies in the data folder is checked too. Empty when the last
// print handed on no file of that name.
std::string handedPdf(const std::string& name);
// Removes the PDF the last print handed on, and forgets it, before a print that is checked.
void forgetHandedPdf();

class Company {
 public:
  // On the database `url` ("" = the company's own SQLite file; the folder stays local).
  explicit Company(const std::string& url = {});
  ~Company();

  crv::JCHEADER_Rec job(std::string_view id = "J1") const;
  // The job's phase of this number.
  crv::JCPHASE_Rec phase(Long number, std::string_view job = "J1") const;
  void setPhase(Long number, const std::function<void(crv::JCPHASE_Rec&)>& change, std::string_view job = "J1") const;
  void setJob(const std::function<void(crv::JCHEADER_Rec&)>& change, std::string_view id = "J1") const;
  // A posted invoice of the job holding `retention`.
  Long addPostedRetention(const Decimal& retention, std::string_view job = "J1") const;
  void addJob(std::string_view id, std::string_view name, char billingType = 'A') const;
  // A cost code billed through the phase `phaseRecord`, kept as the sample company keeps it:
  // the code in the company's cost-code length followed by its cost type, its job cost row
  // numbered by the key the ledger carries its transactions under. Answers that key.
  std::string addCostCode(Long phaseRecord, std::string_view code, char type, const Decimal& costToDate = {},
                          std::string_view job = "J1") const;

  std::int64_t count(std::string_view table, std::string_view where = {}) const;
  const std::string& dir() const { return base_.dir(); }
  void exec(const std::string& sql) const;

 private:
  crv::TestCompany base_{"draws"};
  std::string url_;
};

}  // namespace drawtest
