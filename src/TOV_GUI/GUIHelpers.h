#pragma once
// Small helpers the GUI's layers, components, screens and processes share:
// the GUI root's parameter holder and texts, the string table's texts, a
// layer's movies and configuration keys, the menus' touch and sound
// constants, and the clips and nodes of a component's movie.
#include "GUI/GUI.h"
#include "GUI/GUIInputData.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVMovieNode.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "Process/PlatformLib/Process.h"
#include "TOV_GUI/Screens/ZIR2/ScreenClips.h"
#include "base/config.h"
#include "base/purestring.h"
#include "base/ucs2.h"
#include "render/effectmaterial.h"
#include "scene/animation.h"
#include "string_table.h"
#include "table_info_holder.h"

namespace TOVGUIHelpers {

// ---------------------------------------------------------------------------
// The GUI root

inline GUI::cGUIParamHolder* Holder() { return GUI::gGUI.GetParamHolder(); }

// The holder's empty text; an empty one before the holder exists.
inline Qv::PureUcs2 EmptyText()
{
    GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    return holder ? holder->GetEmptyText() : Qv::PureUcs2();
}

// The holder's text of the key; an empty one before the holder exists.
inline Qv::PureUcs2 Text(const char* key)
{
    GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    return holder ? holder->GetText(Qv::PureString(key)) : Qv::PureUcs2();
}

// Score texts given this limit are written in full, never in the million
// form.
constexpr long long NoScoreLimit = 0x7fffffffffffffffLL;

// ---------------------------------------------------------------------------
// The string table

// The table's text at -1 (its empty text); an empty one without a table.
inline Qv::PureUcs2 NoText()
{
    static const Qv::u16 none[1] = {0};
    if (StringTable::sInstance)
        return StringTable::sInstance->getData(Qv::s32(-1));
    return Qv::PureUcs2(none, 0);
}

inline Qv::PureUcs2 TableText(const Qv::PureString& key)
{
    return StringTable::sInstance ? Qv::PureUcs2(StringTable::sInstance->getData(key)) : NoText();
}

// The table's text of the key; a null text without a table.
inline Qv::PureUcs2 LocalText(const Qv::PureString& key)
{
    if (!StringTable::sInstance)
        return Qv::PureUcs2();
    const Qv::Ucs2& text = StringTable::sInstance->getData(key);
    return Qv::PureUcs2(text.units(), text.length());
}

// Room for a text written in capitals.
constexpr int UpperCapacity = 256;

// ---------------------------------------------------------------------------
// Layers

inline void NewMovie(Qv::SharedPointer<cGUIQVMovie>& slot, const Qv::String& name)
{
    slot = Qv::SharedPointer<cGUIQVMovie>(new cGUIQVMovie(name));
}

// A key of a layer's configuration entry; null without keys.
inline const Qv::ConfigValue* Key(const Qv::Config* keys, const char* name)
{
    return keys ? keys->findConfigValue(Qv::PureString(name)) : nullptr;
}

// The text of a key's value; empty when it is missing or no text.
inline Qv::PureString TextOf(const Qv::ConfigValue* value)
{
    return value && value->isText() ? value->getText() : Qv::PureString();
}

inline GUI::cGUIScreenCollection* AsScreens(const Qv::SharedPointer<GUI::cGUILayer>& layer)
{
    return dynamic_cast<GUI::cGUIScreenCollection*>(layer.get());
}

// ---------------------------------------------------------------------------
// Menu input

// A touch ray meets a node nearer than this segment parameter.
constexpr float HitLimit = 1.5f;
// The confirm button.
constexpr Qv::u32 ConfirmButton = 0;
// The menu sounds: 3 "gomb_navigalas2" (navigation), 4 "gomb_megnyomas"
// (a press).
constexpr int NavigateSound = 3;
constexpr int PressSound = 4;

// A tap, or gesture 9, which counts as one.
inline bool IsTap(Qv::u32 type) { return type == GUI::GESTURE_TAP || type == 9; }

// ---------------------------------------------------------------------------
// Clips and nodes

// The clip of that name in the player's animation, or -1.
inline int FindClip(const cGameGUIQVAnim* anim, const char* name)
{
    if (!anim || !anim->m_Animation)
        return -1;
    return anim->m_Animation->findClipIndexByName(Qv::PureString(name));
}

inline int ClipCount(const cGameGUIQVAnim* anim)
{
    return anim && anim->m_Animation ? static_cast<int>(anim->m_Animation->m_clips.getCount()) : 0;
}

// Whether the player (one with an animation) has a clip of that index.
inline bool HasClip(const cGameGUIQVAnim* player, int clip)
{
    return player && clip >= 0 && clip < player->m_Animation->m_clips.getCount();
}

// The node's animation player when the node is shown and has an animation to
// play.
inline cGameGUIQVAnim* ShownPlayer(const cGUIQVMovieNodeOwner& owner)
{
    if (!owner.IsValid() || !owner.GetNode()->IsShown())
        return nullptr;
    cGameGUIQVAnim* player = owner.AsAnim();
    if (!player || !player->m_Animation || !player->m_Iterator.m_instance)
        return nullptr;
    return player;
}

// Stands at the clip's last frame, not playing.
inline void JumpToEnd(const cGUIQVMovieNodeOwner& owner, int clip)
{
    cGameGUIQVAnim* player = TOVScreenClips::Player(owner);
    if (!HasClip(player, clip))
        return;
    player->ActivateClip(clip);
    player->m_Iterator.setToAndApply(player->ClipEnd(clip));
    player->m_Playing = false;
}

inline void Show(cGUIQVMovieNodeOwner& owner, bool shown)
{
    if (!owner.IsValid())
        return;
    if (shown)
        owner.Show();
    else
        owner.Hide();
}

// The node keeps its own visibility when its parent's changes.
inline void KeepOwnVisibility(const cGUIQVMovieNodeOwner& owner)
{
    if (cGUIQVMovieNode* node = owner.GetNode())
        node->SetFlag(eGUIMovieNodeFlag_OwnVisibility, true);
}

// The owner's node as a model node, or null.
inline cGUIQVModelNode* ModelNodeOf(const cGUIQVMovieNodeOwner& owner)
{
    cGUIQVMovieNode* node = owner.GetNode();
    return node && node->GetType() == eGUIMovieNode_Model ? static_cast<cGUIQVModelNode*>(node) : nullptr;
}

// The effect parameter of that name of the node's material 0, with the
// material (for its change), while the node's movie is shown; null otherwise.
inline Qv::EffectMaterial::Parameter* ShownEffectParameter(const cGUIQVMovieNodeOwner& node, const char* name,
                                                           Qv::Material** material)
{
    if (!node.IsValid() || !node.GetMovie() || !node.GetMovie()->IsShown())
        return nullptr;
    Qv::Material* m = node.AsMaterial(0);
    if (!m || !m->isKindOf(Qv::EffectMaterial::m_stypeInfo))
        return nullptr;
    auto* effect = static_cast<Qv::EffectMaterial*>(m);
    const Qv::s32 index = effect->findParameterIndexByName(Qv::PureString(name));
    if (index < 0)
        return nullptr;
    *material = m;
    return &effect->m_parameters[index];
}

// ---------------------------------------------------------------------------
// Tables and processes

// The catalogue entry of a table's context id; none for a negative id.
inline Qv::SharedPointer<cTableInfoBase> EntryOf(int contextId)
{
    if (contextId < 0)
        return Qv::SharedPointer<cTableInfoBase>();
    return gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
}

inline bool IsRunning(PlatformLib::eProcessState state)
{
    return state != PlatformLib::eProcessState::Finished && state != PlatformLib::eProcessState::Stopped;
}

} // namespace TOVGUIHelpers
