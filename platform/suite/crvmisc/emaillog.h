#pragma once
// The log of e-mail sent: one EMAILLOG row per message the server accepted, and its first
// attachment filed with the row (an IMAGES row of type "EmailLog") so the log keeps what
// went out even after the file is gone. Every window that sends mail logs through here.
#include <string>

namespace crv {

struct SentEmail {
  std::string from;
  std::string toList;
  std::string ccList;
  std::string subject;
  std::string attachmentList;  // file paths separated by "|"
  std::string text;
};

// Writes the rows for one message sent by the current user. Answers blank when all is
// logged, otherwise a sentence for the sender saying what could not be kept: the message
// itself has gone out either way, so this is a warning, never a failed send.
std::string logSentEmail(const SentEmail& sent);

}  // namespace crv
