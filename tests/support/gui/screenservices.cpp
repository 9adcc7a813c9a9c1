/*
 * Puts the global catalogue, player profile and online facade into a known state for a test and
 * clears them again afterwards. The catalogue fixture fills the installed tables and the remote
 * previews first, then has gTableInfoHolder merge them. The online fixture changes its fake
 * services and then makes the facade take up the new state. As the state is global, two catalogue
 * fixtures must not live at once: the end of either empties both.
 */
#include "support/gui/screenservices.h"

#include "game_config.h"
#include "net.h"
#include "preview_table_info.h"
#include "render/texture.h"
#include "table_info.h"
#include "table_info_holder.h"
#include "user_profile.h"
#include "voz_handler.h"

namespace zzgui {

namespace {

TableInfo Installed(Qv::s32 contextId, Qv::s32 guiIndex)
{
    TableInfo info;
    info.contextId = contextId;
    info.guiIndex = guiIndex;
    info.appVersion = 60;
    for (Qv::s32& id : info.systemAchievements)
        id = -1;
    return info;
}

cPreviewTableInfo& Preview(Qv::PlaneTexture* icon, int contextId, int guiIndex)
{
    // The list holds a pointer to a heap object, so the returned reference stays good while more
    // previews are added; ForgetCatalogue deletes the object.
    VOZHandler::Get().m_PreviewTableInfos.add(new cPreviewTableInfo());
    cPreviewTableInfo& p = *VOZHandler::Get().m_PreviewTableInfos.last();
    p.ContextID = contextId;
    p.GUIIndex = guiIndex;
    p.Announced = true;
    p.IconTexture.CreateRef(icon);
    return p;
}

// The ids whose profile nodes ForgetCatalogue resets. A table added to the catalogue needs its id
// here too, or its progress would stay in the profile for the next test.
const int kIds[] = {TestCatalogue::BaseTable,   TestCatalogue::Skin,      TestCatalogue::ActiveTable,
                    TestCatalogue::StoreTable,  TestCatalogue::GroupTile, TestCatalogue::ComingSoonTable};

void ForgetCatalogue()
{
    eraseTableInfo(tableInfo);
    // The previews are deleted while the list still holds their pointers; then the list is
    // emptied.
    VOZHandler::Get().m_PreviewTableInfos.deleteAll();
    VOZHandler::Get().m_PreviewTableInfos.removeAll();
    gTableInfoHolder.entries.removeAll();
    gTableInfoHolder.tableCount = 0;
    for (int id : kIds)
        userProfile.tableNodeAlt(id).Reset();
    gActiveTableID = -1;
}

} // namespace

TestCatalogue::TestCatalogue()
{
    ForgetCatalogue();
    m_Icon = new Qv::PlaneTexture();
    // The fixture's own reference keeps the icon alive whatever the previews do with theirs.
    m_Icon->addReference();

    TableInfo base = Installed(BaseTable, 0);
    base.baseTable = true;
    tableInfo.add(base);
    TableInfo skin = Installed(Skin, 1);
    skin.skinOfTable = BaseTable;
    tableInfo.add(skin);
    TableInfo active = Installed(ActiveTable, 2);
    active.guiCategory = Category;
    active.groupId = PurchaseGroup;
    tableInfo.add(active);

    // GUI indices go on from the installed tables: those have 0 to 2, the previews 3 to 5, so none
    // occurs twice in the merged catalogue.
    cPreviewTableInfo& store = Preview(m_Icon, StoreTable, 3);
    store.GuiCategory = Category;
    store.GroupID = PurchaseGroup;
    store.OfferIDs.add().Type = 1;
    store.OfferIDs[0].ID = "table.offer.3";
    cPreviewTableInfo& group = Preview(m_Icon, GroupTile, 4);
    group.GuiCategory = Category;
    group.IsGroup = true;
    group.OfferIDs.add().Type = 1;
    group.OfferIDs[0].ID = "group.offer.30";
    cPreviewTableInfo& soon = Preview(m_Icon, ComingSoonTable, 5);
    soon.ComingSoon = true;

    // Comes after both sources are filled, because tables added later would not be in this merge.
    gTableInfoHolder.Init();
    gActiveTableID = ActiveTable;
}

TestCatalogue::~TestCatalogue()
{
    // The previews go first, since they refer to the icon; the texture is destroyed only if the
    // reference dropped here was the last.
    ForgetCatalogue();
    if (m_Icon->dropReference())
        Qv::Texture::destroy(m_Icon, nullptr);
}

// The defaults are set at both ends, so values from before the fixture are lost, not restored.
FreshProfile::FreshProfile() { userProfile.setDefaultValues(); }

FreshProfile::~FreshProfile() { userProfile.setDefaultValues(); }

OnlineState::OnlineState(bool online)
{
    m_Services.m_UserID = UserID;
    net.Init();
    Set(online);
}

OnlineState::~OnlineState()
{
    Set(false);
    m_Services.FinishAll(false);
}

void OnlineState::Set(bool online)
{
    // The fake gets both answers before the facade is told, so the facade never sees the new state
    // with the old internet answer. The Update call lets the change take effect without waiting
    // for a frame.
    m_Services.SetInternet(online);
    m_Services.SetState(online ? 4 : 0);
    net.OnSiginStateChanged(m_Services.GetState());
    net.Update();
}

} // namespace zzgui
