#pragma once
// Designated initialisers name only the fields a case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
// A company for the customer formats: the settings row, two customers, a job, and work rows
// of the printing user written as the work-file builder leaves them; the pages read back from
// the real PDF with pdftotext.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/report/tests/pagewords.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/types.h"
#include "platform/suite/testing/company.h"

namespace customtest {

using crv::Byte;
using crv::Long;

struct Line {
  std::string item, description, quantity, price, amount;
  std::string text;  // a text line when set (or when `isText`)
  bool isText = false;
};

// A trade invoice's work row; every amount as text with two places.
struct Trade {
  std::string number = "INV-1001";
  Long customer = 7;
  std::string job;
  std::string taxCode;
  std::string discount = "0";
  std::string misc = "12.50";
  std::string retention = "100.00";
  std::string user = "ABC";
  std::vector<Line> lines = {{"B-1", "Bolts, galvanised", "2.5", "12.125", "30.31"}};
};

// A progress billing's work row.
struct Progress {
  std::string number = "PB-2001";
  Byte type = 2;
  std::string job = "J-100";
  std::string gross = "12000.00", retention = "1200.00", amount = "0";
  crv::Date invoiceDate = 0;  // 0: 2/10/2028
};

class CustomFormatTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  Long addTrade(const Trade& t);
  Long addProgress(const Progress& p);
  void clearWorkRows();
  void run(void (*format)());

  // The PDF's text laid out as on the page (all pages, or one), blanks run together.
  std::string pdfText(const std::string& pdf, int page = 0);
  // The first word of a page with this text and where it stands; a word of no text when
  // there is none.
  crv::report::testkit::PageWord word(const std::string& pdf, const std::string& text, int page = 1);
  int pdfPages(const std::string& pdf);
  int pdfImages(const std::string& pdf);
  // The PDF the last run handed on in PDFFILENAME.
  std::string lastPdf() const;
  // That PDF is the user's own: named `name` in the output folder of `user`'s folder, and no
  // file of the name lies in the company's shared data folder.
  void expectUsersOwnPdf(const std::string& name, const std::string& user = "ABC") const;

  crv::TestCompany company_{"customformats"};
};

}  // namespace customtest
