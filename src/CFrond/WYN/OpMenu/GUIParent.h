#pragma once
// The pages of the operator menu: every page is a logic node derived from
// GUIParent, declared in the table's logic file like any other node.
//
// The pages form a focus tree. A parent emits "Childs" with itself (the value
// type "Focus", a GUIParent pointer); every element connected to it, directly
// or through focus-routing nodes, attaches through its "parent" slot and
// joins the parent's children in delivery order. The tree is formed once, at
// engine initialisation (OperatorMenu::Initialize), and never shrinks.
//
// The focus is the operator menu's focused page: TakeFocus moves it to the
// node itself, FocusBack to the node that receives it. The menu sends the
// keys (Enter, Left, Right, Back) to the focused page and asks it to Render
// once per logic step.
//
// A page finds the menu as the engine's single "OperatorMenu" node; without
// one it does nothing.
//
// Tags are the position codes shown in front of entries: an element's tag is
// its parent's tag, two blanks and the parent's selected index ("%n  %n",
// at least two digits); an entry's tag is two blanks and that index.
#include "CFrond/Common/FRStr.h"
#include "CFrond/Common/FRTarget.h"
#include "base/dynamicarray.h"

// A selection stepped back / on through count entries, wrapping (an index
// outside them comes back in at the end / the start).
inline int PreviousIndex(int index, int count)
{
    return index <= 0 || index >= count ? count - 1 : index - 1;
}
inline int NextIndex(int index, int count)
{
    return index < 0 || index + 1 >= count ? 0 : index + 1;
}

class FREngine;
class GUIDisplay;
class GUIElement;
class OperatorMenu;

class GUIParent : public FRTarget {
    FR_NODE(GUIParent, FRTarget);

    // Calls SetTag.
    void PreInitialize() override;

    // The tag becomes empty.
    virtual void SetTag();
    // A copy of the tag.
    virtual FRUcs2 GetTag();
    // The menu's focused page becomes this node, then "focused" is emitted.
    virtual void TakeFocus();
    // The keys; true when the page accepted the key. Enter takes the focus
    // and accepts; the others refuse.
    virtual bool Enter();
    virtual bool Left();
    virtual bool Right();
    virtual bool Back();
    virtual void Render(GUIDisplay& display);
    virtual void Idle();
    // Appends the child.
    virtual void AddChild(GUIElement* child);
    // The menu's focused page becomes this node (no signal).
    virtual void FocusBack(GUIParent* from);
    // The index of the selected child; 0 here.
    virtual int GetAct();

    // The slot "setFocus".
    void OnsetFocus() { TakeFocus(); }

    // The engine's operator menu, or null.
    OperatorMenu* Menu() const;
    // The localised text of a key of this page: section = the node's name,
    // English unless the table localises its display and the host has
    // localisation enabled. Empty without a host interface.
    FRUcs2 DisplayText(const Qv::PureString& key) const;
    FRUcs2 DisplayText(const Qv::PureUcs2& key) const;
    // Whether the page texts of this engine are English.
    static bool EnglishTexts(FREngine* engine);

    FRUcs2 tag;
    Qv::DynamicArray<GUIElement*> children;

    static inline int s_focused = -1;
    static inline int s_idle = -1;
    static inline int s_Childs = -1;
};

class GUIElement : public GUIParent {
    FR_NODE(GUIElement, GUIParent);

    // The parent becomes null; the display name's key is registered with the
    // host interface.
    void Initialize() override;
    // Empty without a parent; else "%n  %n" from the parent's tag and its
    // selected index (two digits at least).
    FRUcs2 GetTag() override;
    // The slot "parent": attaches to the given parent (a null one attaches
    // nothing).
    virtual void Onparent(GUIParent* const& parent);

    FRStr EntryName;
    GUIParent* parent = nullptr;
};

class GUIEntry : public GUIElement {
    FR_NODE(GUIEntry, GUIElement);

    // "  %n" from the parent's selected index (0 without a parent).
    FRUcs2 GetTag() override;
    // Emits "activated"; the focus stays where it is.
    void TakeFocus() override;

    static inline int s_activated = -1;
};

// The selected index as a tag number: at least two digits, leading zeros.
FRUcs2 FormatTagIndex(const Qv::PureUcs2& prefix, int index);

// Seconds as "HH:MM:SS", or from one day on "D <day> HH:MM:SS" with the
// localised word of "day" (section "Sec2Time"). Whole seconds are taken
// toward zero; the fraction left after whole minutes is rounded into the
// seconds. NaN and values beyond the 64-bit range give 00:00:00.
FRUcs2 Sec2Time(FREngine* engine, float seconds);

