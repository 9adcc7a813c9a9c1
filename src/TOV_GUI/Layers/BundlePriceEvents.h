#pragma once
// The bundle offer's price count-down and table list.
//
// When the offer shows a bundle, three texts tell what it is worth: the
// original price (the store prices of its tables added up), the bundle
// price and the saving. The bundle's SKUs give one price per number of
// tables already owned, so the texts first show the full-bundle figures and
// then, for each owned table, light that table's row and count the prices
// down in random steps to the figures with the table taken off. The steps
// run as result events, one after another with a short pause.
//
// Prices are in hundredths of the currency unit; sums and differences are
// kept in 64 bits, so high-denomination price lists count correctly.
#include "base/dynamicarray.h"
#include "base/qvtypes.h"
#include "base/sharedobject.h"
#include "base/ucs2.h"

#include "GUI/Components/GUIListBox.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "TOV_GUI/Screens/ZIR2/ResultEventHandler.h"

class cBundleLayerHandler;
class cBundleDefinition;
class cTableInfoBase;

// The text of a price: the whole part as a grouped score text, and when
// there are cents, a point and the cents in two digits; the amount then
// goes into the store's pattern at its %n (a pattern naming another
// parameter shows nothing there).
void FormatBundlePrice(Qv::s64 value, const Qv::PureUcs2& pattern, Qv::EmbeddedUcs2<256>& out);

class cBundleGUIEvent : public cResultEventHandlerCustomEvent {
public:
    struct sPriceInfo {
        Qv::s64 m_Current = 0;
        Qv::s64 m_Target = 0;
    };
    // Frames the full-bundle figures stay before the first row lights up.
    static constexpr int FirstDelay = 17;

    cBundleGUIEvent() = default;
    explicit cBundleGUIEvent(cBundleLayerHandler* owner) : m_Owner(owner) {}

    void Init() override;
    bool Process() override;
    void Skip() override;
    virtual void Reset();

    // The owner's price texts.
    enum ePriceText { OriginalText = 0, DiscountText = 1, SavingText = 2 };

    // One counting step of the price toward its target, shown on the text;
    // true when the price has arrived (nothing is shown then).
    bool UpdatePrice(sPriceInfo& price, int text) const;
    static void SetPrice(Qv::s64 value, const Qv::PureUcs2& pattern, cGUIQVMovieNodeOwner& node);
    // The step UpdatePrice takes toward the target (drawn from the global
    // fast random generator).
    static Qv::s64 DrawStep(Qv::s64 target);

    cBundleLayerHandler* m_Owner = nullptr;
    bool m_First = false;
    sPriceInfo m_Original;
    sPriceInfo m_Discount;
    Qv::s64 m_SavingCurrent = 0;
    Qv::s64 m_SavingTarget = 0;
    int m_Delay = 0;

protected:
    // The value on the owner's price text (nothing without an owner).
    void Show(int text, Qv::s64 value) const;
    void ShowAll() const;
};

// A table's row lighting up over ten frames (a table's context id), or one
// price step (context id PriceStep). -1: a new or reset event.
class cBundleGUITableDiscountEvent : public cBundleGUIEvent {
public:
    static constexpr int PriceStep = -2;

    cBundleGUITableDiscountEvent() = default;
    cBundleGUITableDiscountEvent(cBundleLayerHandler* owner, int contextId)
        : cBundleGUIEvent(owner), m_ContextId(contextId)
    {
    }

    void Init() override;
    bool Process() override;
    void Skip() override;
    void Reset() override;

    int m_ContextId = -1;
    float m_Progress = 0.0f;
    // The price of the step's table (price steps).
    Qv::s64 m_TablePrice = 0;

private:
    void LightRow(float highlight);
};

// The rows of the offer's table list: the tables of the selected bundle
// that the table catalogue has, in the bundle's order, each with its
// highlight (0 unlit to 1 lit). The list's row slots are the movie's
// "Row01", "Row02", ... below the list's node, each with its "Name" text.
class cBundleTablesData : public cGUIListBox::cHandlerInterface {
public:
    struct sTableInfo {
        Qv::SharedPointer<cTableInfoBase> m_Table;
        float m_Highlight = 0.0f;
    };

    cBundleTablesData();
    ~cBundleTablesData() override;

    void SetBundle(const cBundleDefinition* bundle);
    int GetDataSize() override { return m_Rows.getCount(); }
    int Initialize(GUI::cGUIComponentGroup* rows, GUI::cGUITouchHandler* touch, cGUIQVMovieNodeOwner* owner) override
    {
        return OnMovieChanged(rows, touch, owner);
    }
    int OnMovieChanged(GUI::cGUIComponentGroup* rows, GUI::cGUITouchHandler* touch,
                       cGUIQVMovieNodeOwner* owner) override;
    void SetupRow(GUI::cGUIComponentGroup* rows, int row, int item, bool selected) override;
    void SetFocused(GUI::cGUIComponentGroup*, int, int) override {}
    // Every row name is clipped to the clip node's world border.
    void UpdateClipArea(const cGUIQVMovieNodeOwner& clip);

    // The first row of the table gets the highlight; the list refreshes.
    void SetHighlight(int contextId, float highlight);
    void Changed() { ++m_DataVersion; }

    Qv::DynamicArray<cGUIQVMovieNodeOwner> m_RowNames;
    Qv::DynamicArray<sTableInfo> m_Rows;
};
