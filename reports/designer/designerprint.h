#pragma once
// The prints through a user-designed form: each hands the report engine a fixed data set
// (its tables, the view that delivers its rows, the names a form may use and the catalogue
// the designer offers), lets it load the form named by the engine's file settings, refuses
// a form made for another print, and prints and previews the rows -- or, on request, opens
// the designer on the form instead.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/file.h"
#include "platform/runtime/expr.h"

namespace crv::db {
class View;
}
namespace crv::designer {
class CRuntimeReport;
}

namespace crv::ar {

// One table of a data set as the catalogue lists it.
struct DataSetTable {
  const db::File* file = nullptr;
  std::string label;        // "ARSPCust"
  int icon = 2;             // 2 the primary table, 3 a look-up, 4 lines (many rows per parent)
  int depth = 1;            // 1 the primary table
  // The bound fields in catalogue order ("ARSC:CustomerID") with their display picture
  // (blank: "@s" and the width for a text, else the field's own).
  std::vector<std::pair<std::string, std::string>> fields;
};

// A global a form may use.
struct DataSetGlobal {
  std::string name;         // "CompanyLine1"
  std::string description;  // "Company Line 1"
  std::string picture;      // "@s50"
  BoundRef ref;
  std::function<void(std::string&)> save;         // its value into a copy
  std::function<void(const std::string&)> restore;  // … and back
};

struct DataSet {
  std::string reportType;  // "PrintARStatementFM"
  std::string progressId;
  std::vector<const db::File*> opened;  // opened for printing, in this order
  std::vector<DataSetTable> tables;     // catalogue order; the first is the primary table
  std::vector<DataSetGlobal> globals;
  const db::File* countTable = nullptr;
  std::function<void(db::View&)> joins;  // the view's joins under its primary table
};

// Runs the print of a data set as the engine's settings ask (print or design); the answer
// goes to GLOBALRESPONSE.
void RunDesignerPrint(const DataSet& set);

// The catalogue text the designer offers for a data set.
std::string DesignerFieldTree(const DataSet& set);
// "ARSC:Aging1Desc" → "Aging 1 Desc": the name after its prefix, split into words.
std::string DesignerFieldDescription(std::string_view label);

// Every bound field of a table from `first` to `last` in its dictionary's order, less
// `leaveOut` ("ARC:ExternalID").
std::vector<std::pair<std::string, std::string>> fieldRange(const db::File& file, std::string_view first,
                                                            std::string_view last,
                                                            std::initializer_list<std::string_view> leaveOut = {});

// Called with the engine once a print has processed its rows (the texts it printed, its
// pages); for callers that keep an eye on what was printed.
void setDesignerPrintObserver(std::function<void(const designer::CRuntimeReport&)> observer);

// The data sets.
DataSet statementDataSet();
DataSet agingDataSet();
DataSet customerDataSet();
DataSet jobStatusDataSet();
DataSet receiptDataSet();

void PrintARStatementFM();
void PrintARAgingFM();
void PrintARCustFM();
void PrintARJobStatFM();
void PrintARRcptFM();

}  // namespace crv::ar
