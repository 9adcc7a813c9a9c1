#pragma once
// The operator menu's own pages: messages and questions, which interrupt the
// navigation from anywhere, and the navigation pages, menus and folders.
//
// A message (GUIMessage) shows up to four centred lines until a key comes
// after MinTime seconds ("cancel") or MaxTime seconds have passed ("done");
// a question (GUIQuestion) offers a false answer on the left and a true one
// on the right and reports the chosen one ("True" or "False"). Both remember
// the page that had the focus when they took it and give the focus back to
// it before they signal, so a slot connected to the signal may move it
// again. Their times are the table's logic time.
//
// A menu (GUIMenu) shows one child at a time on its second row: left and
// right select the neighbouring child (wrapping), enter opens it, back gives
// the focus to the menu's parent. A folder (GUIItemFolder) is a menu whose
// children are whole pages (GUIFolderElement and what derives from it): the
// folder gives the focus to its selected child at once, and the child hands
// left, right and back to the folder, so the operator pages through the
// children without returning to a list.
#include <cstdint>

#include "CFrond/WYN/OpMenu/GUIParent.h"

class GUIMessage : public GUIElement {
    FR_NODE(GUIMessage, GUIElement);

    enum { kLines = 4 };

    // As an element, and the four line keys are registered with the host.
    void Initialize() override;
    // Remembers the focused page (unless that is the message itself) and the
    // logic time, takes the focus and counts the non-empty line keys.
    void TakeFocus() override;
    // Each key closes the message once more than MinTime seconds have
    // passed (the focus back, then "cancel"); before that it is refused.
    bool Enter() override { return KeyClose(); }
    bool Left() override { return KeyClose(); }
    bool Right() override { return KeyClose(); }
    bool Back() override { return KeyClose(); }
    // The lines centred as a block (empty keys keep their rows); past
    // MaxTime the focus goes back and "done" is emitted.
    void Render(GUIDisplay& display) override;

    FRStr Line1, Line2, Line3, Line4;
    bool blink_line_1 = false;
    bool blink_line_2 = false;
    bool blink_line_3 = false;
    bool blink_line_4 = false;
    float MinTime = 0.0f;
    float MaxTime = 2.0f;

    GUIParent* savedFocus = nullptr;
    float startTime = 0.0f;
    int lineCount = 0;

    static inline int s_done = -1;
    static inline int s_cancel = -1;

private:
    const FRStr& LineKey(int i) const;
    bool LineBlinks(int i) const;
    bool KeyClose();
    // Seconds of logic time since the message took the focus.
    float Elapsed() const;
    // The focus returns to the saved page.
    void GiveBack();
};

class GUIQuestion : public GUIElement {
    FR_NODE(GUIQuestion, GUIElement);

    // As an element, and the four keys are registered with the host.
    void Initialize() override;
    // Remembers the focused page (unless that is the question itself), takes
    // the focus and offers Default.
    void TakeFocus() override;
    // Offers false; accepted only when true was offered.
    bool Left() override;
    // Offers true; accepted only when false was offered.
    bool Right() override;
    // Answers what is offered.
    bool Enter() override;
    // Answers the opposite of Default, whatever is offered.
    bool Back() override;
    // The two lines at the top; the false label at the left, the true one
    // further right, the offered one blinking.
    void Render(GUIDisplay& display) override;

    FRUcs2 Line1;
    FRUcs2 Line2;
    FRUcs2 TrueTxt;
    FRUcs2 FalseTxt;
    bool Default = true;

    GUIParent* savedFocus = nullptr;
    bool answer = true;

    static inline int s_True = -1;
    static inline int s_False = -1;

private:
    // The focus back to the saved page, then "True" or "False".
    void Answer(bool value);
};

class GUIMenu : public GUIElement {
    FR_NODE(GUIMenu, GUIElement);

    // The tag is the "tag" property.
    void SetTag() override;
    // The menu's own tag, without its parent's.
    FRUcs2 GetTag() override { return tag; }
    // Takes the focus; a "default" of 0 or more selects that child (the last
    // one when it is beyond); without children the selection stays 0.
    void TakeFocus() override;
    // The selected child takes the focus; refused without children.
    bool Enter() override;
    // The previous / next child, wrapping at both ends; accepted.
    bool Left() override;
    bool Right() override;
    // The parent's FocusBack with this menu; accepted.
    bool Back() override;
    // Title on row 0; on row 10 the tag, then the selected child's tag and
    // title, blinking.
    void Render(GUIDisplay& display) override;
    int GetAct() override { return selected; }
    // Selection 0, attaches to the parent and emits "Childs" with itself so
    // that its own children attach.
    void Onparent(GUIParent* const& newParent) override;

    FRStr tagText;
    // Below 0: the selection is kept when the menu takes the focus.
    Qv::s64 defaultIndex = INT64_MIN;
    int selected = 0;
};

class GUIItemFolder : public GUIMenu {
    FR_NODE(GUIItemFolder, GUIMenu);

    // The selected child takes the focus (nobody without children), then
    // "focused"; "default" is not applied.
    void TakeFocus() override;
    // Select the neighbour as a menu does, then give it the focus; the
    // child's acceptance is the answer.
    bool Left() override;
    bool Right() override;
    // A child giving the focus back leaves the folder.
    void FocusBack(GUIParent* from) override;
};

class GUIFolderElement : public GUIElement {
    FR_NODE(GUIFolderElement, GUIElement);

    // Accepted; derived pages give it a meaning.
    bool Enter() override { return true; }
    // The folder's Left / Right (refused without a parent).
    bool Left() override;
    bool Right() override;
    // The parent's FocusBack with this element; accepted.
    bool Back() override;
    // Clears the display and shows "<position>-<count> : <title>" on row 0,
    // the position counted from 1. Derived pages draw below it.
    void Render(GUIDisplay& display) override;
};
