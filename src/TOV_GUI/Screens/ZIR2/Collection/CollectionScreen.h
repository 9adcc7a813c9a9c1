#pragma once
// The table collection screens: the top level of the catalogue
// (cCollectionScreen, "CollectionScreen"), one table group
// (cCollectionGroupScreen, "CollectionGroupScreen") and the skins of a table
// (cSkinSelectorScreen).
//
// The collection and group screens show the grid of table icons with a bar
// of menu buttons (options, achievements, leaderboards, help, the game-centre
// dashboard or, while a bundle is on offer, the bundles, tournaments, store,
// restore, exit) laid out by a cAnimatedButtonLayout, a cross-promotion
// button and buttons for the maker's pages and feedback mail. Touching an
// icon selects its table five frames later (its name is spoken, the GUI skin
// and the info pane follow it); pressing the focused icon opens it: a group
// opens the group screen, a table the table screen, the download of a base
// table, the purchase of an owned table or the pack-sale popup.
//
// Keys: UseLayout (1), Padding (0), HAlign (1 here, 0 on the group screen),
// CLC (a layout creator) or CLCConfig (a layout file; the last read wins).
// The addresses of the maker's social-network and micro-blogging pages are
// the settings SetSocialPageAddresses gives (empty: the buttons open nothing).
#include "base/qvstring.h"
#include "base/qvtypes.h"
#include "base/sharedobject.h"

#include "GUI/GUIQVTexture.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "TOV_GUI/Layers/ButtonLayer.h"
#include "TOV_GUI/Screens/DelayedActivationScreen.h"

class cAnimatedButtonLayout;
class cButtonSetButton;
class cCollectionLayoutCreator;
class cCrossPromotionBase;
class cGUIMsgBoxProcess;
class cPackSaleMsgBoxInstance;
class cTableCollectionComponent;
class cTableInfoBase;
namespace PlatformLib {
class GameServerParameterBase;
}

// What the collection and group screens share: keys, grid, button bar,
// buttons that follow the game's state, the import check and the way a
// table is opened. The component ids of the grid, the store button and the
// button layout differ between the two.
class cCollectionScreenBase : public cDelayedActivationScreen {
    RTI_DECLARE_ABSTRACT_CLASS(cCollectionScreenBase)
public:
    // The buttons' ids (the grid, store and layout ids are per screen).
    enum eButton {
        IdOptions = 1,
        IdTrophy = 2,
        IdLeaderboards = 3,
        IdHelp = 4,
        IdExit = 5,
        IdDashboard = 6,
        IdTournament = 7,
        IdRestore = 8,
        IdSocialPage = 9,
        IdMicroBlog = 10,
        IdFeedback = 11,
        IdPromotion = 12,
        IdBundles = 13,
    };
    // Frames between an icon taking the focus and its selection being
    // handled.
    static constexpr int SelectionDelayFrames = 5;
    static constexpr float ButtonDelayStep = 0.05f;

    ~cCollectionScreenBase() override;

    void SetCLCConfig(const Qv::String& path);
    // The button of that path with the id and the running delay (raised by
    // 0.05 afterwards); null without such a node.
    cButtonSetButton* CreateButton(const Qv::PureString& path, int id, float& delay, bool startsShown);

    void OnInitialize(Qv::LoadRepository& repository) override;
    void OnUpload(Qv::UploadRepository& repository) override;
    bool OnActivate(float dt) override;
    void Deactivate(int param) override;
    bool OnDeactivate(float dt) override;
    void Deactivated() override;
    bool OnButtonEvent(GUI::sButtonEventData&) override { return false; }
    void SetupNodes() override;

    void UpdatePromotionButton();
    void UpdateBundleButton();
    void UpdateStoreButton();
    void CheckForImportableTables();

    // Event handlers.
    void OnVOZEvent();
    void OnNetEvent(int);
    void OnParamChangedEvent(const Qv::PureString& name, PlatformLib::GameServerParameterBase* parameter);
    void OnTablesChanged();
    void OnBundleOwnershipChanged(cObjectPtr);
    // Sign-in callbacks and the exit answer.
    void SigninCB_Leaderboard(bool ok);
    void SigninCB_Achievements(bool ok);
    void SigninCB_Tournament(bool ok);
    void OnExit_Yes(cGUIMsgBoxProcess* box);

    // The maker's pages (settings of the program; empty opens nothing).
    static void SetSocialPageAddresses(const Qv::PureString& socialNetwork, const Qv::PureString& microBlog);

    // Keys.
    bool m_UseLayout = true;
    Qv::s8 m_Padding = 0;
    Qv::s8 m_HAlign = 1;
    cCollectionLayoutCreator* m_LayoutCreator = nullptr;

    // --- state, for tests
    cTableCollectionComponent* GetGrid() const { return m_Grid; }
    cAnimatedButtonLayout* GetButtonLayout() const { return m_ButtonLayout; }
    cButtonSetButton* GetButton(int id) const;
    int GetSelectionCountdown() const { return m_SelectionCountdown; }
    int GetLastSelection() const { return m_LastSelection; }
    bool HasOpenTableRequest() const { return m_OpenTableRequest; }
    bool GetImportFlag() const { return m_ImportFlag; }
    const Qv::SharedPointer<cCrossPromotionBase>& GetPromotion() const { return m_Promotion; }
    cPackSaleMsgBoxInstance* GetPackSaleBox() const { return m_PackSaleBox.Get(); }
    int GetGridId() const { return m_GridId; }
    int GetStoreId() const { return m_StoreId; }
    int GetLayoutId() const { return m_LayoutId; }

protected:
    cCollectionScreenBase(int gridId, int storeId, int layoutId, Qv::s8 hAlign);

    // The shared start of StartActivation: handlers, state-following
    // buttons, button layer, "in" clips, matrices, countdown and skin.
    void StartActivationCommon();
    // Plays a clip on "Root.Anim" (and "Root.AnimRight" when bound).
    void PlayScreenClip(const char* clip);
    // The selection countdown; true in the frame the selection is handled
    // (selected: the grid's selection, -1 none).
    bool StepSelectionCountdown(int& selected);
    // Handles a new selection: active table, group flag, skin, name voice.
    // The entry, or null.
    Qv::SharedPointer<cTableInfoBase> TakeSelection(int selected);
    // The import re-check after a change of either stamp.
    void RecheckImport();
    void ActivateMatchingButtonLayer();
    // Opens the table by the first rule that applies.
    void OpenTable(int contextId);
    // The open-table request, once the countdown is over.
    void ServeOpenTableRequest();
    // A table icon pressed: voice or sound, active table and skin; trailer or
    // the open-table request.
    void OnTableIconPressed(const cTableInfoBase& entry);
    // The press of a menu button; false for ids without a shared action.
    bool OnMenuButtonPressed(int id);
    // Events 3 and 1001 of the grid; false for other events.
    bool OnGridEvent(int event, int id);
    // The pressed icon's entry: group icons are the derived screen's.
    virtual void OnIconPressed(int iconIndex);
    void RegisterHandlers();
    void UnregisterHandlers();

    const int m_GridId;
    const int m_StoreId;
    const int m_LayoutId;
    cTableCollectionComponent* m_Grid = nullptr;
    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_AnimRight;
    int m_SelectionCountdown = 0;
    int m_LastSelection = -1;
    bool m_OpenTableRequest = false;
    cGUIQVTexture m_EmptyTexture;
    cButtonLayer::cButtonSet m_SecondButtonSet;
    int m_CatalogueStamp = 0;
    int m_ImportStamp = 0;
    bool m_ImportFlag = false;
    Qv::SharedPointer<cCrossPromotionBase> m_Promotion;
    cGUIQVTexture m_PromotionTexture;
    cAnimatedButtonLayout* m_ButtonLayout = nullptr;
    PlatformLib::PPtr<cPackSaleMsgBoxInstance> m_PackSaleBox;
    // The right animation node is bound (collection screen only).
    bool m_UseRightAnim = false;

private:
    PlatformLib::EventHandler<void()> m_VOZHandler;
    PlatformLib::EventHandler<void(int)> m_UserHandler;
    PlatformLib::EventHandler<void(int)> m_NetHandler;
    PlatformLib::EventHandler<void(const Qv::PureString&, PlatformLib::GameServerParameterBase*)> m_ParamHandler;
    PlatformLib::EventHandler<void()> m_TablesHandler;
    PlatformLib::EventHandler<void(cObjectPtr)> m_BundleHandler;
};

class cCollectionScreen : public cCollectionScreenBase {
    RTI_DECLARE_CLASS(cCollectionScreen)
public:
    enum { GridId = 14, StoreId = 18, LayoutId = 19, TutorialId = 16 };

    cCollectionScreen();

    void Activate(int param) override;
    void StartActivation() override;
    void OnUpdate(float dt) override;
    void OnComponentEvent(int event, int id) override;

    int GetGroupToReselect() const { return m_GroupToReselect; }
    bool HasOpenGroupRequest() const { return m_OpenGroupRequest; }

protected:
    void OnIconPressed(int iconIndex) override;

    int m_GroupToReselect = -1;
    bool m_OpenGroupRequest = false;
};

class cCollectionGroupScreen : public cCollectionScreenBase {
    RTI_DECLARE_CLASS(cCollectionGroupScreen)
public:
    enum { GridId = 15, StoreId = 14, LayoutId = 16 };

    cCollectionGroupScreen();

    void Activate(int param) override;
    void StartActivation() override;
    void OnUpdate(float dt) override;
    void OnComponentEvent(int event, int id) override;
};

class cSkinSelectorScreen : public cDelayedActivationScreen {
    RTI_DECLARE_CLASS(cSkinSelectorScreen)
public:
    enum { GridId = 0 };
    static constexpr int TitleKeyCapacity = 128;

    cSkinSelectorScreen() = default;
    ~cSkinSelectorScreen() override;

    void SetCLCConfig(const Qv::String& path);

    void OnInitialize(Qv::LoadRepository& repository) override;
    void OnUpload(Qv::UploadRepository& repository) override;
    void Activate(int param) override;
    void StartActivation() override;
    bool OnActivate(float dt) override;
    void OnUpdate(float dt) override;
    void Deactivate(int param) override;
    bool OnDeactivate(float dt) override;
    void OnComponentEvent(int event, int id) override;
    void SetupNodes() override;

    cCollectionLayoutCreator* m_LayoutCreator = nullptr;

    cTableCollectionComponent* GetGrid() const { return m_Grid; }
    int GetSelectionCountdown() const { return m_SelectionCountdown; }
    int GetLastSelection() const { return m_LastSelection; }

private:
    cTableCollectionComponent* m_Grid = nullptr;
    cGUIQVMovieNodeOwner m_Anim;
    int m_SelectionCountdown = 0;
    int m_LastSelection = -1;
    cGUIQVTexture m_EmptyTexture;
};
