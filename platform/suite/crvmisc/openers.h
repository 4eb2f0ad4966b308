#pragma once
// Suite procedures that show the user a page in the browser: a training video, a map of an
// address, a help topic. Each opens its page through the module frame's document opener
// (platform/abc/opendocument.h), which hands http/https addresses and local files to the front end.
#include <string>
#include <string_view>

#include "platform/abc/window.h"
#include "platform/runtime/str.h"

namespace crv {

// The address of a text in a URL: unreserved characters kept, everything else (blanks,
// "&", "#", non-ASCII bytes) as %XX.
std::string urlEncode(std::string_view text);

// `PLAYTRAINING`: opens the training video page of a topic ("ARCust", "ARTIEnt"). The page
// is the key of that topic in section "Training Videos" of "QYSetup.ini", or else the key
// "TrainingVideos" of section "Quillon Corvane" as a base address followed by "/", the topic
// and ".htm". Without either the user is told that no video is available for the topic
// ("Training Video", information icon). Answers the address opened, blank when none.
Str<255> PLAYTRAINING(std::string_view topic);

// `DISPLAYMAP`: a map of the address of the record JOBFIELD names: "Customer" (the ARCUST
// buffer), "ShipTo" (ARSHIPTO) or "Contact" (CMMASTER). Opens a map search for the address
// lines, city, state and zip (and country) joined by ", ": the key "MapSearchURL" of section
// "Quillon Corvane" followed by the encoded address, by default
// "https://www.openstreetmap.org/search?query=". A record without an address, or another
// JOBFIELD, tells the user there is no address to show ("Map", information icon).
void DISPLAYMAP();
// The address DISPLAYMAP would show, and the address of its map page ("" when none).
std::string mapAddress();
std::string mapPage();

// `tagHTMLHelp`: a window's help. Topics are pages of the help folder:
//   "html/AR_Customers.htm#email"  that page (the part after "#" picks the place in it)
//   "UpdateCSAuth"                 "html/UpdateCSAuth.htm"
// The help folder is HELPNAME when it names a folder, the folder of HELPNAME when it names a
// file, else the "Help" folder of the settings folder. When the key "HelpURL" of section
// "Quillon Corvane" holds an http or https address, topics open there instead (address +
// "/" + page, with its "#" part). A topic that is not in the folder tells the user so
// ("Help", information icon).
//
// As a window item it alerts F1 and shows the topic when F1 is pressed (the "&Help" buttons
// press F1):
//   Help.Init(HELPNAME.clip());  Help.SetTopic("html/AR_Customers.htm");  ThisWindow.AddItem(Help);
class tagHTMLHelp : public abc::WindowItem {
 public:
  void Init(std::string_view helpFile);
  void SetTopic(std::string_view topic);
  const std::string& Topic() const { return topic_; }
  // Opens a topic (blank: the one set). False when it is not there (the user was told).
  bool ShowTopic(std::string_view topic = {});
  // The local file or the address a topic opens; empty when the topic is not there.
  std::string TopicTarget(std::string_view topic) const;
  const std::string& HelpFolder() const { return folder_; }

  abc::Level TakeEvent() override;
  void SetAlerts() override;
  void Kill() override;

 private:
  std::string folder_;
  std::string topic_;
};

}  // namespace crv
