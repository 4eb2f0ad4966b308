#pragma once
// The attachments tab many forms have (customers, invoices, receipts, orders, contacts): the
// files attached to the record on the form, one IMAGES row each (IMG:Type names the kind of
// record, IMG:NumericID the record), the file itself kept in the company's attachment store
// (platform/suite/crvmisc/attachments.h). The form declares the tab's list and browse as any
// other and calls these for its buttons:
//
//   AttachmentsTab Attachments{{"ARCust", "customer"}, "?AttachmentImage"};
//   BrowseList AttachList{"?Browse:9", {Column(IMG.Caption, "Caption", 145).pic("@s50"), …}};
//   Attachments.SetUpList(AttachList, BRW9, AttachView, ThisWindow, ARC.CustomerID, AttachLocator);
//   Attachments.Opened(W);                                     // the preview's room, as it opens
//   Attachments.Insert(W, BRW9, ownerId, caption, dropped);  // Insert button (null) or a drop
//   Attachments.DeleteHighlighted(W, BRW9);                    // Delete button
//   Attachments.ShowPreview(W, BRW9);                          // a new row highlighted
//   Attachments.Any(ownerId)                                   // the tab's mark
//
// The browse's range reads the kind from `Type`; a form whose code may change it puts it back
// in the browse's ResetQueue (`Attachments.Type = Attachments.Owner().type;`) before the base.
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/view.h"
#include "platform/runtime/str.h"
#include "platform/runtime/value.h"

namespace crv::abc {
class BrowseClass;
class WindowManager;
class LocatorClass;
}  // namespace crv::abc
namespace crv::ui {
class Window;
}

namespace crv::ar {

class BrowseList;

struct AttachmentOwnerKind {
  std::string type;  // IMG:Type of the rows: "ARCust"
  std::string noun;  // in "Would you like to attach this file|to this customer?"
};

// The preview picture of an IMAGES file kind ("~pdf.gif"); blank for "Bitmap" (the file
// itself shows).
std::string attachmentKindPicture(std::string_view kind);

class AttachmentsTab {
 public:
  AttachmentsTab(AttachmentOwnerKind owner, std::string imageControl);

  const AttachmentOwnerKind& Owner() const { return owner_; }
  Str<15> Type;  // the browse's range on IMG:Type

  // The list's rows: the owner's attachments, in the order of IMG:KEYTYPENUMERICID, with
  // the row's type, record and id carried; `ownerId` is the variable holding the record's id.
  void SetUpList(BrowseList& list, abc::BrowseClass& browse, db::View& view, abc::WindowManager& window,
                 db::Bound ownerId, abc::LocatorClass& locator);
  // Keeps where the preview may go: the image control as the window opened.
  void Opened(ui::Window& w) const;

  // Attaches files to the record: the files dropped on the tab once the user agrees, or
  // (dropped null) those picked in the file dialog from the company's attachment folder.
  // `caption` is each file's caption when the company's captions name the record
  // ("AttachmentCaption" not "F"). True when rows were added; the list shows the last.
  bool Insert(ui::Window& w, abc::BrowseClass& browse, Long ownerId, std::string_view caption,
              const std::vector<std::string>* dropped);
  // The highlighted attachment and its stored file go, once the user agrees.
  bool DeleteHighlighted(ui::Window& w, abc::BrowseClass& browse);
  // The highlighted attachment's picture (its own, or its kind's) in the image control, kept
  // in proportion and centred; hidden when the list is empty.
  void ShowPreview(ui::Window& w, abc::BrowseClass& browse) const;
  // The record has an attachment.
  bool Any(Long ownerId) const;

 private:
  AttachmentOwnerKind owner_;
  std::string image_;
};

}  // namespace crv::ar
