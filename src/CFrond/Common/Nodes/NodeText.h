#pragma once
// Display texts of the value nodes: the host's text of a key, asked with the
// node's name as the section. The English text is asked for unless both the
// engine's dot-matrix localisation switch and the host's localisation are on.
// Without a host interface the key itself is the text.
#include "CFrond/Common/FRStr.h"

class FRTarget;

// Whether the node's texts are to be asked in English.
bool FRNodeWantsEnglish(const FRTarget& node);
FRUcs2 FRNodeDisplayText(const FRTarget& node, const FRUcs2& key);
// Tells the host of a key the node will look up.
void FRNodeRegisterText(const FRTarget& node, const FRUcs2& key);
