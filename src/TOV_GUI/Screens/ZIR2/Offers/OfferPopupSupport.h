#pragma once
// What the offer popups share: the instance the popup layer shows, the
// outside-touch rule, fitted texts from string-table keys and pictures
// loaded by a name from outside data.
#include "base/purestring.h"
#include "base/ucs2.h"

#include "GUI/GUIInputData.h"

class cGUIMsgBoxInstance;
class cPopupScreenBase;
class cGUIQVMovieNodeOwner;
class cGUIQVTexture;

namespace GUI {
class cGUIScreenCollection;
}

namespace OfferPopup {

// The instance the collection (a popup layer) shows now, or null.
cGUIMsgBoxInstance* ShownInstance(GUI::cGUIScreenCollection* collection);

// Whether the touch's ray meets the node's area (a missing node: no).
bool Hits(const cGUIQVMovieNodeOwner& area, const GUI::sTouchEventData& event);

// The outside-touch rule of the offer popups: a touch that ends off the
// area closes the popup with 0 and is consumed (true); others are not.
bool CloseOnTouchOutside(cPopupScreenBase& popup, const cGUIQVMovieNodeOwner& area, const GUI::sTouchEventData& event);

// The string table's text of the key (the empty text without a table).
Qv::PureUcs2 Text(const Qv::PureString& key);
// The empty text that clears a label.
Qv::PureUcs2 EmptyText();

// The text fitted into the node's box from its own font size down to 12;
// nothing for a missing node.
void SetFittedText(cGUIQVMovieNodeOwner& node, const Qv::PureUcs2& text);

// The picture of the name into the texture and onto the node's plane: from
// the texture repository, else loaded from the file of that name (engine
// file system, then the game data folder) and added to the repository. A
// name that is not a plain file name, a missing file or a file no loader
// takes leaves the plane's default picture (one log line). False then.
bool LoadTextureTo(cGUIQVMovieNodeOwner& node, cGUIQVTexture& texture, const Qv::PureString& name);

// The texture onto the node's plane (null: its default picture); nothing
// for a missing node or one that is no plane.
void SetPlaneTexture(const cGUIQVMovieNodeOwner& node, cGUIQVTexture* texture);

// What the popups read of the notification manager's records.
struct sOfferRecord {
    bool found = false;
    int table = -1;
    // The record's stamp: the start tip it belongs to.
    int stamp = 0;
    cGUIQVTexture* picture = nullptr;
    cGUIQVTexture* trailer = nullptr;
};

// The record of the notification id (found false when none).
sOfferRecord NotificationRecord(const Qv::PureString& id);
// The picture and the trailer picture of the record of that id and kind;
// null when there is none.
cGUIQVTexture* NotificationPicture(const Qv::PureString& id, int kind);
cGUIQVTexture* NotificationTrailerPicture(const Qv::PureString& id, int kind);

} // namespace OfferPopup
