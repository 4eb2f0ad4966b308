/*
 * Records a sent message as an EMAILLOG row, then files its first attachment as an IMAGES row that
 * points to it. The log row must be added first because the image row carries its RecordID. Each
 * step that fails ends the work with its own sentence, and rows already added stay.
 */
#include "platform/suite/crvmisc/emaillog.h"

#include "platform/db/file.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/emaillog.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvmisc/attachments.h"

namespace crv {

std::string logSentEmail(const SentEmail& sent) {
  CLEAR(EML);
  EML.UserID = USERID;
  EML.FromAddress = CLIP(sent.from);
  EML.ToAddress = CLIP(sent.toList);
  EML.CCAddress = CLIP(sent.ccList);
  EML.Subject = CLIP(sent.subject);
  EML.DateSent = TODAY();
  EML.TimeSent = CLOCK();
  EML.Attachments = CLIP(sent.attachmentList);
  EML.Text = CLIP(sent.text);
  if (!ADD(EMAILLOG)) return "The e-mail to " + CLIP(sent.toList) + " was sent but could not be logged.|" + ERROR();
  if (CLIP(sent.attachmentList).empty()) return {};

  // Without a "|" find returns npos, and substr then takes the whole text as the one path.
  const std::string path = sent.attachmentList.substr(0, sent.attachmentList.find('|'));
  CLEAR(IMG);
  IMG.Type = "EmailLog";
  IMG.NumericID = EML.RecordID;
  IMG.FileName = path;
  IMG.Caption = "Email Attachment";
  IMG.ImageType = attachmentKind(path);
  const Date d = fileDate(path);
  const Time t = fileTime(path);
  // A zero date or time from the file is replaced by the current one.
  IMG.FileDate = d != 0 ? d : TODAY();
  IMG.FileTime = t != 0 ? t : CLOCK();
  if (!ADD(IMAGES)) return "Error Inserting Images";
  if (!STOREIMAGEFILE()) return "The attachment " + path + " could not be filed with the e-mail log.";
  return {};
}

}  // namespace crv
