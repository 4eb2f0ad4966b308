#pragma once
// The two kinds of invoice format, as data: a trade format prints each invoice's heading, its
// lines and its totals (and the note over the last page); a progress format prints one
// billing a page, its heading and the contract summary or the final retention. A format is
// its layout, its export lines and a few switches.
#include <span>
#include <string_view>

#include "invoice_print/invoiceformat.h"

namespace crv::ar::invprint {

using Lines = std::span<const std::string_view>;

enum class JobTitleStyle { None, JobColon, Parenthesised };

struct TradeDef {
  FormatTraits traits;
  const LayoutTable* layout;
  Lines header;                  // export lines before the invoice's lines
  std::string_view itemLine;     // export line of an item
  std::string_view textLine;     // … of a text line
  Lines footer;                  // export lines after the totals
  JobTitleStyle job = JobTitleStyle::JobColon;
  int subRetentionWidth = 24;    // the caption is cut to its field
  bool currencyTotal = true;     // the company's currency picture for TotalAmt
  bool adaptivePictures = true;  // quantity and price pictures follow the value
  bool phoneFax = true;          // the customer's phone and fax texts are worked out
  bool phoneCaptions = true;     // … with "Customer Phone: " (else the number alone, captions hidden)
  bool shipToText = false;       // "SHIP TO:" beside a ship-to block
  bool exportsEnabled = true;    // export lines are kept at all
  bool logo = true;              // the company's logo on IMAGE1
  int projectManager = 0;        // the job's project manager: 0 none, 1 the first, 2 the last
};

struct ProgressDef {
  FormatTraits traits;
  const LayoutTable* layout;
  Lines header;      // after INVOICEHDR
  Lines progress;    // after INVOICEDET
  Lines retention;   // after RETENTIONDET
  Lines closing;     // once after the last billing
  bool subRetentionAlways = true;
  int subRetentionWidth = 24;
  bool phoneCaptions = true;
  // Bands whose TotalAmt takes the company's currency picture.
  std::span<const char* const> currencyBands;
  bool logo = true;
  int projectManager = 0;        // 0 none, 1 the first manager of the job, 2 the last
  // Other amounts shown with the currency sign ("@n$-19.2") take the company's picture for
  // this one ("n$15.2"); empty: they keep theirs.
  std::string_view amountCurrency = {};
};

void RunTrade(const TradeDef& def);
void RunProgress(const ProgressDef& def);

// "Less: " and the rate in seven places, "% Retention:", cut to `width`.
std::string SubRetentionText(double rate, int width);
// The rate in seven places, two decimals ("  45.00").
std::string Percent7(double value);

}  // namespace crv::ar::invprint
