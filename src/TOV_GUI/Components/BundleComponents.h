#pragma once
// The bundle offer's strip: cBundleSwitchComponent, a straight dial switch
// of one option per bundle on offer (a column in landscape, a row in
// portrait), and cBundleIconComponent, the icons it places on its model's
// "dummy_bundle_icon01", "dummy_bundle_icon02", ... spaces as options come
// into view.
//
// An icon shows one bundle (name, picture, discount percentage) and
// gathers the bundle's prices from the store catalogue: each table's own
// store price, each SKU's price and the store's price pattern. Prices are
// hundredths of the currency unit, a store price times 100 rounded to the
// nearest (halves to even).
//
// The strip keeps half the number of icons as empty options before the
// first and after the last bundle, so that either end can sit at the
// centre; the option under the centre is the reference, and a new
// reference with a bundle is reported as component event 4.
#include "base/dynamicarray.h"
#include "base/point2_float.h"
#include "base/qvtypes.h"
#include "base/sharedobject.h"
#include "base/ucs2.h"

#include "GUI/Components/LinearSwitchBaseComponent.h"
#include "GUI/GUIQVTexture.h"
#include "TOV_GUI/Components/GUIButtonComponent.h"

class cBundleDefinition;
class cBundleLayerHandler;
class cTableInfoBase;

namespace Qv::Fp {
class Space;
} // namespace Qv::Fp

// A store price (currency units) in hundredths: times 100, rounded to the
// nearest, halves to even; false for a price that is not a finite number
// or does not fit.
bool BundlePriceFromStore(float price, Qv::s32& hundredths);

class cBundleIconComponent : public cGUIButtonComponent {
    RTI_DECLARE_CLASS(cBundleIconComponent)
public:
    static constexpr int PatternCapacity = 128;

    struct sTableInfo {
        Qv::SharedPointer<cTableInfoBase> m_Table;
        Qv::s32 m_Price = 0;
        bool m_PriceKnown = false;
        bool m_Owned = false;
    };
    struct sSKUInfo {
        Qv::s32 m_Price = 0;
        bool m_Known = false;
    };

    cBundleIconComponent();
    cBundleIconComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                         const Qv::PureString& path, int id);
    ~cBundleIconComponent() override;

    void PostInitialize() override { SetupNodes(); }
    void Activate() override;
    void Update(float) override {}
    void Deactivate() override;
    void Deactivated() override;
    void SetupNodes() override;

    // Shows the bundle, or nothing for null.
    void Setup(const Qv::SharedPointer<cBundleDefinition>& bundle);
    // Every table and SKU price and the pattern are known.
    bool IsVerified() const;
    void OnSKUInfoUpdated(const Qv::PureString& sku, unsigned short flags);
    void OnTableOwnershipChanged(int contextId);
    // The look by distance from the strip's centre: the option's position
    // and extent, and the dial position.
    void UpdateAnim(const Qv::Point2_float& option, float dial);
    void UpdateSavePrecent();
    void InitializeTableInfos();
    void InitializeSKUInfos();
    // The discount in whole percent; false when none shows.
    bool GetSavePercent(int& percent) const;

    const Qv::SharedPointer<cBundleDefinition>& GetBundle() const { return m_Bundle; }
    const Qv::DynamicArray<sTableInfo>& GetTableInfos() const { return m_TableInfos; }
    const Qv::DynamicArray<sSKUInfo>& GetSKUInfos() const { return m_SKUInfos; }
    Qv::PureUcs2 GetPricePattern() const { return m_PricePattern.view(); }
    cGUIQVMovieNodeOwner& GetPercentNode() { return m_Percent; }

    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_Name;
    cGUIQVMovieNodeOwner m_NameBG;
    cGUIQVMovieNodeOwner m_Icon;
    cGUIQVMovieNodeOwner m_Percent;
    cGUIQVTexture m_Texture;
    Qv::SharedPointer<cBundleDefinition> m_Bundle;
    Qv::DynamicArray<sTableInfo> m_TableInfos;
    Qv::DynamicArray<sSKUInfo> m_SKUInfos;
    Qv::EmbeddedUcs2<PatternCapacity> m_PricePattern;

private:
    void TakePattern(const Qv::PureUcs2& pattern);
    void SetText(cGUIQVMovieNodeOwner& node, const Qv::PureUcs2& text);
    void ClearIcon();
};

class cBundleSwitchComponent : public cLinearSwitchBaseComponent {
    RTI_DECLARE_CLASS(cBundleSwitchComponent)
public:
    enum eAxis { AxisHorizontal = 1, AxisVertical = 2 };
    enum eSwitchState { SwitchIdle = 0, SwitchLinked = 2, SwitchTargeted = 3 };
    static constexpr int SelectionEvent = 4;

    struct sOption {
        float m_Position = 0.0f;
        float m_Extent = 0.0f;
        Qv::SharedPointer<cBundleDefinition> m_Bundle;
        int m_UserData = -1;
        cBundleIconComponent* m_Icon = nullptr;
    };

    cBundleSwitchComponent();
    cBundleSwitchComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                           const Qv::PureString& path, int id);
    ~cBundleSwitchComponent() override;

    void Initialize() override;
    void PostInitialize() override;
    void Activate() override;
    void SetMovie(const Qv::SharedPointer<cGUIQVMovie>& movie) override;
    void SetupNodes() override;

    int GetReferenceOptionIndex() const override { return m_ReferenceIndex; }
    int GetUserData(int option) const override;
    void StartLinkedSwitch() override;
    void LinkedSwitchFinished() override { OnScrollFinished(); }
    void OnScrollStarted() override { m_FixedTarget = false; }
    void OnScrollFinished() override { m_FixedTarget = false; }
    void OnProcessLinkedSwitch(float dt) override;
    void UpdateScrollerSpeedFromTouch(float dt) override;
    void UpdateDialAnim(const Qv::Point2_float& value) override;
    void OnDialPositionChanged() override;

    void InitOptions() override;
    void DeactivateVisibleOptions(bool deactivated) override;
    void DeactivateVisibleOption(int index) override;
    void SetupVisibleOption(sVisibleOption& entry, float offset) override;
    void UpdateVisibleOption(const sVisibleOption& entry, float relative, float position) override;
    int GetOptionNum() const override { return m_Options.getCount(); }
    Qv::Point2_float GetOptionInfo(int option) const override;

    // Scrolls to the bundle's option (only while idle).
    void SwitchTo(const cBundleDefinition* bundle);
    void OnSKUInfoUpdated(const Qv::PureString& sku, unsigned short flags) const;
    void OnTableOwnershipChanged(int contextId) const;
    void SetupBundleComponent(int slot, int option, float dial);
    cBundleIconComponent* SetupBundleComponent(int option);
    void UpdateSelection(int option);
    void UpdateVisibleOptions();

    void SetOwner(cBundleLayerHandler* owner) { m_BundleOwner = owner; }
    void SetRequestedIndex(int index) { m_RequestedIndex = index; }
    int GetRequestedIndex() const { return m_RequestedIndex; }
    int GetSelectedIndex() const { return m_SelectedIndex; }
    int GetMargin() const { return m_Margin; }
    int GetDirection() const { return m_Direction; }
    int GetAxis() const { return m_AxisCode; }
    float GetSize() const { return m_Size; }
    bool IsTargetedScroll() const { return m_FixedTarget; }
    const sOption& GetOption(int index) const { return m_Options[index]; }
    const Qv::DynamicArray<cBundleIconComponent*>& GetIcons() const { return m_Icons; }
    int GetDummySpaceCount() const { return m_DummySpaces.getCount(); }
    float GetLowerLimit() const { return m_DragMin; }
    float GetUpperLimit() const { return m_DragMax; }
    float GetTotalLength() const { return m_TotalLength; }

    Qv::DynamicArray<Qv::Fp::Space*> m_DummySpaces;
    cBundleLayerHandler* m_BundleOwner = nullptr;
    int m_Margin = 0;
    Qv::DynamicArray<cBundleIconComponent*> m_Icons;
    Qv::DynamicArray<sOption> m_Options;
    int m_RequestedIndex = -1;
    int m_ReferenceIndex = -1;
    int m_SelectedIndex = -1;
    int m_Direction = -2;
    cGUIQVMovieNodeOwner m_StripAnim;
    int m_AxisCode = AxisVertical;
    float m_Size = 0.0f;
    float m_TotalLength = 0.0f;

private:
    void ApplyAxis();
    float AreaExtent() const;
    bool ValidOption(int option) const { return option >= 0 && option < m_Options.getCount(); }
};
