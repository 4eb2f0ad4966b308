#pragma once
// `CPCSPDFEmailer`: how every report e-mails the PDF it has just made. Mode 2 takes the PDF
// file, one recipient's address and name, a subject and a message text, or the PDF, subject,
// text and a list of recipients (the invoice formats' recipient queues).
//
// The reports read no answer. When the window layer has set a composer, the e-mailer hands
// it the draft (the user reviews and sends it there, e.g. with sendPDFEmail); without one it
// sends straight away with the mail server settings. Either way a PDF that was not made
// (missing, empty or not a PDF) is never e-mailed.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/components/mail/message.h"
#include "platform/components/mail/settings.h"
#include "platform/components/mail/smtp.h"

namespace crv::mail {

struct PDFEmailRecipient {
  std::string address;  // one address, or several separated by "," or ";"
  std::string name;     // used when the address text holds one address
};

struct PDFEmailDraft {
  std::string pdfFile;
  std::vector<PDFEmailRecipient> recipients;  // as the report gave them (blank ones included)
  std::string subject;
  std::string text;
};

struct PDFEmailerSetup {
  std::string settingsFile;                           // "QYSetup.ini" of the settings folder (emailSettingsFile)
  PasswordCipher cipher;                              // for the stored "AuthPassword"
  Mailbox sender;                                     // the signed-in user; blank address: "AuthUser" when it is one
  std::function<void(const PDFEmailDraft&)> compose;  // set by the window layer; blank: send directly
  TraceSink trace;                                    // blank: the process-wide trace
};

// Process-wide (one signed-in user per process); the host sets it after sign-in.
void setPDFEmailerSetup(PDFEmailerSetup setup);

// Mode 2 with one recipient. Returns 0 when the draft went to the composer or the message
// was sent, -1 otherwise (lastPDFEmailResult() says why). Texts lose trailing blanks.
int CPCSPDFEmailer(int mode, std::string_view pdfFile, std::string_view address, std::string_view name,
                   std::string_view subject, std::string_view text);
// Mode 2 with a list of recipients; one message goes to all of them. Entries with a blank
// address are passed over when sending directly.
int CPCSPDFEmailer(int mode, std::string_view pdfFile, std::string_view subject, std::string_view text,
                   const std::vector<PDFEmailRecipient>& recipients);

// The outcome of this thread's last CPCSPDFEmailer call.
const SendResult& lastPDFEmailResult();

// True when the file exists, can be read and starts like a PDF.
bool isPdfFile(std::string_view path);

// Builds the message of a draft (the PDF attached, all recipients in To) and sends it.
SendResult sendPDFEmail(const PDFEmailDraft& draft, const Mailbox& from, const SmtpSettings& settings,
                        const TraceSink& trace = {});

}  // namespace crv::mail
