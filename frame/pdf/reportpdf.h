#pragma once
// The PDF and e-mail step of a printed report, after its previewer has closed: whether a
// PDF is wanted, where it goes, making it, and handing it to the PDF e-mailer. Every report
// runs this one step; the questions, the save dialog and the e-mailer are reached through
// the output hooks (outputhooks.h).
#include <string>
#include <vector>

#include "frame/pdf/pdfreport.h"
#include "platform/report/pagefile.h"
#include "platform/runtime/str.h"
#include "platform/runtime/types.h"

namespace crv::ar {

struct ReportPDFRequest {
  crv::report::Orientation orientation = crv::report::Orientation::Portrait;
  // Two reports never ask to view the PDF and never open it.
  bool askToView = true;
  // False (a silent run): a requested PDF goes to pdfFileName as it stands, without the save
  // dialog and the view question.
  bool askForFile = true;
  // The e-mail of the report (the e-mailer's recipient, subject and message text).
  std::string emailAddress, emailName, emailSubject, emailText;
  // A report that asks, once its PDF is written, whether to e-mail it (whatever the
  // previewer's e-mail button left), and e-mails it on Yes.
  bool askToEmail = false;
};

// After the previewer: with emailMe set the PDF is wanted (no dialog; it goes to
// pdfFileName as the report left it). Otherwise, with pdfRequest set, the save dialog "PDF
// File Name and Location" chooses pdfFileName (cancelling clears pdfRequest) and the user is
// asked "Do you wish to view the PDF file when it is created?". With pdfRequest set and
// pages to convert the PDF is made with `pdf`, after removing any older file of that name
// so a failed run never leaves a stale PDF behind. Only a PDF that was written is
// e-mailed (with askToEmail, only when the user says so). Answers true when the PDF was
// written.
bool MakeReportPDF(PDFReportClass& pdf, const std::vector<std::string>& pages, Str<260>& pdfFileName,
                   Byte& pdfRequest, Byte emailMe, const ReportPDFRequest& request);

}  // namespace crv::ar
