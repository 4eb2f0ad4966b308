/*
 * Takes a PDF that a report has made and either hands it to a composer callback as a draft or
 * mails it at once. Both CPCSPDFEmailer forms trim their texts into a draft and pass it to run,
 * which checks the mode and the file, copies the process-wide setup and picks the route. The
 * outcome is stored per thread and reduced to 0 or -1 for the caller. setPDFEmailerSetup has to
 * come first, since with neither a composer nor a settings file run only reports an error.
 */
#include "platform/components/mail/pdfemailer.h"

#include <fstream>
#include <mutex>

#include "platform/components/mail/netemail.h"
#include "platform/runtime/files.h"

namespace crv::mail {
namespace {

std::mutex& setupMutex() {
  static std::mutex m;
  return m;
}

PDFEmailerSetup& setupStore() {
  static PDFEmailerSetup setup;
  return setup;
}

// Each thread has its own result, so reports running at the same time do not overwrite one
// another's. The next call on the thread changes the object behind a reference already handed out.
SendResult& lastResult() {
  static thread_local SendResult result;
  return result;
}

std::string clip(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

int finish(SendResult result) {
  lastResult() = std::move(result);
  return lastResult().ok() ? 0 : -1;
}

SendResult failure(MailError code, std::string text) {
  SendResult r;
  r.code = code;
  r.error = std::move(text);
  return r;
}

int run(int mode, PDFEmailDraft draft) {
  if (mode != 2) return finish(failure(MailError::Failed, "The PDF e-mailer only knows mode 2."));
  if (!isPdfFile(draft.pdfFile)) {
    return finish(
        failure(MailError::Attachment, "The PDF file \"" + draft.pdfFile + "\" was not made, so it was not e-mailed."));
  }
  PDFEmailerSetup setup;
  {
    // Copy the setup and release the lock before composing or sending: the mutex is not recursive,
    // so a composer that called setPDFEmailerSetup would otherwise deadlock.
    std::lock_guard lock(setupMutex());
    setup = setupStore();
  }
  if (setup.compose) {
    setup.compose(draft);
    return finish({});
  }
  if (setup.settingsFile.empty()) {
    return finish(failure(MailError::Settings, "The mail server is not set up."));
  }
  MailStatus status;
  const SmtpSettings settings = loadEmailSettings(setup.settingsFile, setup.cipher, &status);
  // An unreadable password matters only when a user name is set; without one sendMail does not log
  // in, so sending goes on.
  if (!status.ok() && !settings.authUser.empty()) return finish(failure(status.code, status.text));
  Mailbox from = setup.sender;
  if (from.address.empty() && isValidAddress(settings.authUser)) from.address = settings.authUser;
  TraceSink trace = setup.trace ? setup.trace : TraceSink([](std::string_view line) { NetDebugTrace(line); });
  return finish(sendPDFEmail(draft, from, settings, trace));
}

}  // namespace

void setPDFEmailerSetup(PDFEmailerSetup setup) {
  std::lock_guard lock(setupMutex());
  setupStore() = std::move(setup);
}

const SendResult& lastPDFEmailResult() { return lastResult(); }

bool isPdfFile(std::string_view path) {
  std::ifstream in(mapPath(path), std::ios::binary);
  char head[5] = {};
  // The read fails on a file shorter than five bytes, so an empty file does not count as a PDF.
  return in && in.read(head, sizeof head) && std::string_view(head, sizeof head) == "%PDF-";
}

int CPCSPDFEmailer(int mode, std::string_view pdfFile, std::string_view address, std::string_view name,
                   std::string_view subject, std::string_view text) {
  PDFEmailDraft draft{clip(pdfFile), {PDFEmailRecipient{clip(address), clip(name)}}, clip(subject), clip(text)};
  return run(mode, std::move(draft));
}

int CPCSPDFEmailer(int mode, std::string_view pdfFile, std::string_view subject, std::string_view text,
                   const std::vector<PDFEmailRecipient>& recipients) {
  PDFEmailDraft draft{clip(pdfFile), {}, clip(subject), clip(text)};
  for (const auto& r : recipients) draft.recipients.push_back({clip(r.address), clip(r.name)});
  return run(mode, std::move(draft));
}

SendResult sendPDFEmail(const PDFEmailDraft& draft, const Mailbox& from, const SmtpSettings& settings,
                        const TraceSink& trace) {
  // Checked here as well as in run, because a composer can call this directly, long after the
  // draft was made.
  if (!isPdfFile(draft.pdfFile)) {
    return failure(MailError::Attachment,
                   "The PDF file \"" + draft.pdfFile + "\" was not made, so it was not e-mailed.");
  }
  if (from.address.empty()) {
    return failure(MailError::InvalidAddress, "No sender address: the user's e-mail address is not set.");
  }
  Message m;
  m.from = from;
  for (const auto& r : draft.recipients) {
    std::vector<Mailbox> list;
    if (auto st = parseAddressList(r.address, list); !st.ok()) return failure(st.code, st.text);
    // The entry's name is used only for a lone address that carries none itself; with two
    // addresses in one entry it would be unclear whose it is.
    if (list.size() == 1 && list.front().name.empty()) list.front().name = clip(r.name);
    for (auto& mb : list) m.to.push_back(std::move(mb));
  }
  if (m.to.empty()) return failure(MailError::NoRecipient, "No recipient address was given.");
  m.subject = draft.subject;
  m.text = draft.text;
  m.attachments.push_back(Attachment{draft.pdfFile, {}, "application/pdf"});
  return sendMail(settings, m, trace);
}

}  // namespace crv::mail
