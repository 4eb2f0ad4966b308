#pragma once
// A small company for the customer listings: customers, customer list formats with their
// picked customers and user-defined conditions, and runs of a listing into its PDF: the text
// as pdftotext reads it, and each word with its place on the page.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/runtime/types.h"
#include "platform/suite/testing/company.h"

namespace crv::ar::customers::testing {

// A word of a PDF page and its box, in points from the page's top-left corner.
struct Word {
  int page = 0;  // from 1
  double x = 0, y = 0, right = 0, bottom = 0;
  std::string text;
};

class CustomerListCompany : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  static Long addCustomer(Long id, const std::string& name, const std::function<void()>& more = {});
  // Customers 1 to n named "Customer 0001" ... (sorting by name and number alike).
  static void addNumbered(int n);
  static Long addFormat(const std::function<void()>& fill = {});
  static void addPick(Long format, Long customer);
  static void addCondition(Long format, Long field, const std::string& value);

  // Runs `report` silently on the format into its PDF `pdfName`: the file the run hands on in
  // PDFFILENAME (the user's own, never the data folder's), the last run's removed first.
  void run(Long format, const std::string& pdfName, const std::function<void()>& report);
  // Forgets the last run's PDF (removed) before a print the test drives itself.
  static void forgetHandedPdf();
  // Where the PDF `pdfName` is: the file the last run handed on when it is so named; else a
  // file the test named itself (a save dialog's answer) in the data folder.
  std::string pdfPath(const std::string& pdfName) const;
  // The PDF's text (pdftotext -layout, runs of blanks read as one), and its words.
  std::string text(const std::string& pdfName) const;
  std::vector<Word> words(const std::string& pdfName) const;
  int pages(const std::string& pdfName) const;

  TestCompany company{"customerlists"};
  std::string home_;
  bool pageCheckWasOn_ = false;
};

// The words on page `page` whose text starts with `prefix`, in reading order.
std::vector<Word> wordsStarting(const std::vector<Word>& all, int page, const std::string& prefix);

}  // namespace crv::ar::customers::testing
