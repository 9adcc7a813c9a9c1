#pragma once
// Binding a list's row components to a movie's row nodes ("Row1", "Row2", ...
// or zero-padded "Row01", ...): rows made for an earlier movie are used again
// in group order, new ones are made from the row class while nodes remain,
// and rows beyond the last node are let go.

#include "GUI/Components/GUIComponent.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVMovieNode.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "scene/space.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "base/dynamicarray.h"
#include "base/embeddedstring.h"
#include "base/format.h"

namespace zzrows {

// Flag a row carries while a node is bound to it.
constexpr Qv::u32 RowBound = GUI::cGUIComponent::FlagEnabled;

// Returns how many rows are bound. `digits` pads the row number with zeros
// (-1: no padding); `prefix` is the name before the number.
template <class RowT>
int BindMovieRows(Qv::DynamicArray<RowT*>& list, GUI::cGUIComponentGroup* rows, cGUIQVMovieNodeOwner* owner,
                  cClassRTIBase* rowClass, int digits, const char* prefix = "Row")
{
    list.removeAll();
    for (int i = 0; i < rows->GetComponentCount(); ++i)
        if (auto* row = dynamic_cast<RowT*>(rows->GetComponentByIndex(i)))
            list.add(row);

    const Qv::SharedPointer<cGUIQVMovie> movie = owner ? owner->GetMovie() : Qv::SharedPointer<cGUIQVMovie>();
    int bound = 0;
    for (int n = 1; owner && owner->IsValid(); ++n) {
        Qv::EmbeddedString<32> name;
        name.format("%n%n", Qv::PureString(prefix),
                    Qv::fs32(n, digits, digits > 0 ? Qv::FormatPad::zero : Qv::FormatPad::before));
        cGUIQVMovieNode* node = owner->FindNodeByName(name.view());
        if (!node)
            break;
        RowT* row = nullptr;
        if (n <= list.getCount()) {
            row = list[n - 1];
        } else {
            if (!rowClass)
                break;
            const cObjectPtr object = rowClass->CreateObject();
            row = object.Cast<RowT>();
            if (!row) {
                cObjectPtr drop = object;
                drop.Delete();
                break;
            }
            // Rows take no touch: nothing goes to the touch handler.
            row->m_Id = n - 1;
            rows->AddComponent(row);
            list.add(row);
        }
        row->SetNode(movie, node);
        row->SetupNodes();
        row->SetFlags(RowBound);
        ++bound;
    }
    while (list.getCount() > bound) {
        RowT* row = list[list.getCount() - 1];
        row->SetNode(movie, static_cast<cGUIQVMovieNode*>(nullptr));
        row->ClearFlags(RowBound);
        list.removeAt(list.getCount() - 1);
    }
    return bound;
}

// Whether the row node is drawn: its own visibility, as SetShown sets it.
inline bool RowVisible(const cGUIQVMovieNodeOwner& row) { return row.GetNode() && row.GetNode()->IsVisible(); }

// Our row materials and texts do not fade by themselves: a list row is drawn
// only while the middle of its probe node (a plate of the row) stands between
// the clip area's inner edges, so the list's extra rows above and below its
// box stay unseen.
inline void ShowInsideClip(cGUIQVMovieNodeOwner& row, const cGUIQVMovieNodeOwner& probe,
                           const cGUIQVMovieNodeOwner& clip)
{
    const auto* area = clip.IsValid() ? dynamic_cast<const cGUIQVClipAreaNode*>(clip.GetNode()) : nullptr;
    const Qv::Fp::Space* space = probe.IsValid() ? probe.AsSpace() : nullptr;
    if (!area || !space || !row.IsValid())
        return;
    const float y = space->getWorldMatrix().m[13];
    const bool inside = y <= area->GetWorldBorderPoint(cGUIQVClipAreaNode::eTopLeftTo).y &&
                        y >= area->GetWorldBorderPoint(cGUIQVClipAreaNode::eBottomRightFrom).y;
    if (inside != row.IsVisible())
        row.SetShown(inside);
}

} // namespace zzrows
