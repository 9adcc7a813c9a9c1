/*
 * Runs the bundle offer on top of the basic movie layer. The layer calls cBundleLayerPhases, which
 * passes the phases on to the embedded cBundleLayerHandler and holds opening and closing back
 * until "Root.Anim" stops playing. A selection event from the icon strip leads to
 * OnSelectedBundleChanged, which waits until the bundle's icon is verified; CreateEvents then
 * queues the price steps and Update plays them. The handler's state follows this path from closed
 * to idle, waiting for prices, counting and back to idle. Deactivated drops what was gathered
 * while open and sets the state to closed, which the next opening relies on.
 */
#include "TOV_GUI/Layers/BundleLayer.h"

#include <algorithm>

#include "base/delegate.h"
#include "base/format.h"
#include "render/graphics.h"
#include "scene/camera.h"

#include "GUI/Components/BasicGUIComponent.h"
#include "GUI/Components/GUIListBox.h"
#include "GUI/GUIInput.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/GUITouchInputHandler.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "Process/PlatformLib/Singleton.h"
#include "TOV_GUI/Layers/BundlePurchase.h"
#include "TOV_GUI/Components/BundleComponents.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"
#include "TOV_GUI/Events/ZoruzozGUIEvents.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "TOV_GUI/InfoPane/InfoPaneLayer.h"
#include "TOV_GUI/Layers/BasicGUILayer.h"
#include "TOV_GUI/Screens/DelayedActivationScreen.h"
#include "bundle_definition.h"
#include "table_info_holder.h"
#include "voz_handler.h"

namespace {

const Qv::PureString kScreensLayer("Screens");
const Qv::PureString kInfoPaneLayer("InfoPane");
const Qv::PureString kGroupInfoPaneLayer("GroupInfoPane");
const Qv::PureString kCollectionScreen("CollectionScreen");

using TOVGUIHelpers::AsScreens;
using TOVGUIHelpers::Holder;

// The info panes close as the screens close them: a plain deactivation.
void CloseInfoPaneLayer(GUI::cGUILayer& layer)
{
    if (cInfoPaneLayer* pane = dynamic_cast<cInfoPaneLayer*>(&layer))
        pane->Deactivate(0);
}

} // namespace

cBundleLayerHandler::tLayerCloser cBundleLayerHandler::s_CloseInfoPane = &CloseInfoPaneLayer;

// ---------------------------------------------------------------------------
// cBundleLayerHandler

cBundleLayerHandler::cBundleLayerHandler(cBundleLayer* layer) : m_Layer(layer), m_BundlePriceEvent(this)
{
    // The three registrations last from construction until Destroy, so these callbacks can arrive
    // while the layer is closed. That is why each of them first checks for a selected bundle and
    // an active layer.
    m_SKUHandler.Register(
        PlatformLib::Singleton<cZoruzozLicenseHandler>::Get()->GetSKUInfoEvent(),
        Qv::Delegate<void(const Qv::PureString&, unsigned short)>::create<&cBundleLayerHandler::OnSKUInfoUpdated>(this));
    m_OwnershipHandler.Register(TableOwnershipChangedEvent(),
                                Qv::Delegate<void(int)>::create<&cBundleLayerHandler::OnTableOwnershipChanged>(this));
    m_BundleOwnershipHandler.Register(
        cBundlePurchasedEvent::s_ClassRTI.GetEvent(),
        Qv::Delegate<void(cObjectPtr)>::create<&cBundleLayerHandler::OnBundleOwnershipChanged>(this));
}

cBundleLayerHandler::~cBundleLayerHandler()
{
    ClearEvents();
}

// Builds the controls from node paths in the movie. The ids given here are the ones
// OnComponentEvent tells apart, so the two must change together.
void cBundleLayerHandler::CreateComponents(GUI::cGUIComponentGroup& group, const Qv::SharedPointer<cGUIQVMovie>& movie)
{
    Qv::SharedPointer<cGUIQVMovie> shared = movie;
    m_BuyButton = new cMenuButtonComponent(&group, shared, Qv::PureString("Root.BuyButton"), BuyButtonId, -1.0f,
                                           nullptr, true);
    new cButtonSetButton(&group, shared, Qv::PureString("Root.BackButton"), BackButtonId, -1.0f);
    // Icons are found by probing numbered nodes from "Root.Bundle01" upwards. The first missing
    // number ends the search, so a gap in the movie's numbering hides the icons after it. Ids
    // start at 65, as n starts at 1 and is added to FirstIconId (64). Without a movie no icon is
    // made.
    for (int n = 1; movie; ++n) {
        Qv::EmbeddedString<32> path;
        path.format(Qv::PureString("Root.Bundle%n"), Qv::fs32(n, 2, Qv::FormatPad::zero));
        cGUIQVMovieNodeOwner probe;
        probe.Set(movie, path.view());
        if (!probe.IsValid())
            break;
        new cBundleIconComponent(&group, shared, path.view(), FirstIconId + n);
    }
    m_Strip = new cBundleSwitchComponent(&group, shared, Qv::PureString("Root.Bundles"), StripId);
    m_Strip->SetOwner(this);
    // The list box below gets this same object as its handler, so a later SetBundle changes what
    // the list shows without rebuilding the list.
    m_TablesData = Qv::SharedPointer<cBundleTablesData>(new cBundleTablesData());
    cGUIListBox::sDescriptor list;
    list.m_ConfirmButton = 0;
    list.m_PrevButton = 7;
    list.m_NextButton = 4;
    list.m_Wrap = true;
    list.m_Animated = true;
    list.m_HighlightOnlyWhenFocused = true;
    list.m_NoHighlight = true;
    list.m_UpperScrollThreshold = 0.8f;
    list.m_LowerScrollThreshold = -1.0f;
    m_TableList = new cGUIListBox(&group, list, cGUIListBox::HandlerPtr(m_TablesData.get()), shared,
                                  Qv::PureString("Root.Tables"), TableListId);
    cAbstractSelector::sDescriptor selector = cAbstractSelector::VerticalListDescriptor();
    // The scroller gets the address of the member and not a node, so SetupNodes can bind the
    // member to another movie without touching the selector.
    selector.m_Scroller.m_Area = &m_TablesArea;
    m_TableList->SetSelectorDescriptor(selector);
    group.SetEventDelegate(
        GUI::cGUIComponentGroup::EventDelegate::create<cBundleLayerHandler, &cBundleLayerHandler::OnComponentEvent>(this));
    m_PriceEvents.SetComponentGroup(&group);
    m_PriceEvents.SetDelay(2);
}

void cBundleLayerHandler::AddTouchableComponents(GUI::cGUIComponentGroup& group, GUI::cGUITouchHandler& touch)
{
    for (int i = 0; i < group.GetComponentCount(); ++i) {
        GUI::cGUIComponent* component = group.GetComponentByIndex(i);
        // The strip is left out of the layer's touch handler because it joins m_StripTouchHandler
        // below. In both handlers it would get a touch twice, as the layer's OnTouchEvent feeds
        // both.
        if (!component || component == m_Strip)
            continue;
        if (auto* receiver = component->GetInterface<GUI::cGUITouchInputHandler>())
            touch.AddEventHandler(receiver);
    }
    if (m_Strip)
        m_Strip->AddTo(&m_StripTouchHandler);
}

// Binds the handler's nodes to the given movie. A null movie invalidates them all, so that no node
// keeps pointing into a movie that is gone; the users of these nodes test IsValid first.
void cBundleLayerHandler::SetupNodes(const Qv::SharedPointer<cGUIQVMovie>& movie)
{
    struct {
        cGUIQVMovieNodeOwner* owner;
        const char* path;
    } const nodes[] = {
        {&m_Anim, "Root.Anim"},
        {&m_Description, "Root.Description"},
        {&m_TablesArea, "Root.Tables.Area"},
        {&m_TablesClipArea, "Root.Tables.ClipArea"},
        {&m_OriginalPrice, "Root.OriginalPrice.Price"},
        {&m_DiscountPrice, "Root.DiscountPrice.Price"},
        {&m_YouSave, "Root.YouSave.Price"},
        {&m_RedLine, "Root.RedLine"},
    };
    for (const auto& node : nodes) {
        if (movie)
            node.owner->Set(movie, Qv::PureString(node.path));
        else
            node.owner->Invalidate();
    }
}

bool cBundleLayerHandler::IsLayerActive() const { return m_Layer && m_Layer->IsActive(); }

void cBundleLayerHandler::CloseLayer()
{
    if (m_Layer)
        m_Layer->Deactivate();
}

Qv::PureUcs2 cBundleLayerHandler::EmptyText()
{
    GUI::cGUIParamHolder* holder = Holder();
    return holder ? holder->GetEmptyText() : Qv::PureUcs2();
}

// A node that is missing or is not a text is passed over, so a movie may lack some of the texts.
void cBundleLayerHandler::SetNodeText(cGUIQVMovieNodeOwner& node, const Qv::PureUcs2& text)
{
    if (node.IsValid() && node.AsText())
        node.SetScaleText(text, -1.0f, 12.0f);
}

// Clears the way for the offer by asking the screens and the info panes to close. They may take a
// while, so their layers are kept and OnPreActivate waits on them.
void cBundleLayerHandler::Activate(const Qv::PureString& source)
{
    m_ScreensLayer = GUI::gGUI.GetGUILayerByName(kScreensLayer);
    if (GUI::cGUIScreenCollection* screens = AsScreens(m_ScreensLayer)) {
        // The name has to be read before the screens are deactivated. Deactivated uses it to bring
        // this screen back; with no current screen it stays empty and the collection screen is
        // tried instead.
        if (GUI::cGUIScreen* current = screens->GetCurrentScreen())
            m_ReturnScreen.set(current->GetName());
        screens->Deactivate(0);
    }
    m_InfoPaneLayer = GUI::gGUI.GetGUILayerByName(kInfoPaneLayer);
    m_GroupInfoPaneLayer = GUI::gGUI.GetGUILayerByName(kGroupInfoPaneLayer);
    for (GUI::cGUILayer* pane : {m_InfoPaneLayer.get(), m_GroupInfoPaneLayer.get()})
        if (pane && s_CloseInfoPane)
            s_CloseInfoPane(*pane);
    // The state leaves StateClosed here and returns to it in Deactivated. A further Activate with
    // no Deactivated in between therefore does not report the screen entry a second time.
    if (m_State == StateClosed) {
        const Qv::PureString name = m_Layer ? m_Layer->GetLayerName() : Qv::PureString("Bundles");
        cZoruzozOnEnterScreenWithParamEvent event{Qv::String(name), Qv::String(source)};
        event.Trigger();
    }
    m_State = StateIdle;
}

// Returning false keeps the layer waiting in its pre-activation state. The offer starts once no
// orientation change is pending and the screens and the closable panes are inactive.
bool cBundleLayerHandler::OnPreActivate(float)
{
    if (GUI::gGUI.IsOrientationChangePending())
        return false;
    if (m_ScreensLayer && m_ScreensLayer->IsActive())
        return false;
    // An info pane the offer cannot close is not waited for.
    for (GUI::cGUILayer* pane : {m_InfoPaneLayer.get(), m_GroupInfoPaneLayer.get()})
        if (pane && s_CloseInfoPane && pane->IsActive())
            return false;
    return true;
}

// Starts the opening clip, settles which bundle the strip begins with and turns on the tint. It
// can run again without a Deactivated before it, and then the bundle list and the previous
// selection are still there.
void cBundleLayerHandler::StartActivation()
{
    if (cGameGUIQVAnim* anim = m_Anim.IsValid() ? m_Anim.AsAnim() : nullptr; anim && anim->m_Animation &&
                                                                               anim->m_Animation->m_clips.getCount() > 0) {
        anim->ActivateClip(0);
        anim->m_Playing = true;
    }
    m_AllTablesOwned = false;
    m_PreselectedIndex = -1;
    // A list that is still filled is kept, and with it the m_Shown marks, so price animations
    // already seen are not played again. Deactivated empties it, so a fresh opening searches anew.
    if (m_ActiveBundles.getCount() == 0)
        FindActiveBundles();
    // A requested bundle found by FindActiveBundles goes first. Otherwise the bundle selected
    // before this run is looked up again, so the strip returns to it.
    if (m_PreselectedIndex == -1 && m_SelectedBundle) {
        for (int i = 0; i < m_ActiveBundles.getCount(); ++i)
            if (m_ActiveBundles[i].m_Bundle.get() == m_SelectedBundle.get()) {
                m_PreselectedIndex = static_cast<Qv::s16>(i);
                break;
            }
    }
    ClearTexts();
    m_State = StateIdle;
    // This must come after the lookup above, which reads the selection. It is cleared because
    // OnSelectedBundleChanged ignores a bundle that is already selected, and the texts just
    // cleared would then stay empty.
    m_SelectedBundle = Qv::SharedPointer<cBundleDefinition>();
    // With nothing to offer the layer closes again at once, before the strip is activated or the
    // skin is tinted.
    if (m_ActiveBundles.getCount() == 0) {
        CloseLayer();
        return;
    }
    if (m_Strip) {
        // The index is still -1 here when there was neither a matching request nor an earlier
        // selection.
        m_Strip->SetRequestedIndex(m_PreselectedIndex);
        m_Strip->Activate();
    }
    // SkinTint is 200 << 16, which is 0xC80000: red 200, green and blue 0. Deactivated takes the
    // tint back.
    if (cGUISkinColorChanger* colors = gGUISkinHandler.GetHandler<cGUISkinColorChanger>())
        colors->SetSkinColors(SkinTint, SkinTint);
}

// Collects the public bundles in their given order and turns the requested id into an index. The
// index counts entries of the filtered list: with bundles A, B and C, where A is not public, a
// request for C gives 1, not 2.
void cBundleLayerHandler::FindActiveBundles()
{
    m_PreselectedIndex = -1;
    m_ActiveBundles.removeAll();
    for (const Qv::SharedPointer<cBundleDefinition>& bundle : VOZHandler::Get().m_Bundles) {
        if (!bundle || !bundle->IsPublic())
            continue;
        // The count is read before the entry is added, so it equals the index the entry is about
        // to get. The first match wins.
        if (m_PreselectedIndex == -1 && !m_RequestedBundle.isEmpty() && bundle->ID == m_RequestedBundle)
            m_PreselectedIndex = static_cast<Qv::s16>(m_ActiveBundles.getCount());
        sActiveBundleEntry& entry = m_ActiveBundles.add();
        entry.m_Shown = false;
        entry.m_Bundle = bundle;
    }
    // A request serves one search, whether or not it was found, so that it cannot preselect a
    // bundle at a later opening.
    m_RequestedBundle.clear();
}

void cBundleLayerHandler::Update(float dt)
{
    // The strip's touch handler needs its time in every state, so this stands before the early
    // return.
    m_StripTouchHandler.Update(dt);
    if (m_State != StateCounting)
        return;
    m_PriceEvents.ProcessEvents();
    if (!m_PriceEvents.HasCurrentEvent())
        m_State = StateIdle;
}

bool cBundleLayerHandler::OnButtonEvent(GUI::sButtonEventData& event)
{
    if ((event.m_Type & 2) != 0)
        return false;
    if (event.m_Button == 1 || event.m_Button == 12) {
        CloseLayer();
        return true;
    }
    return false;
}

// Handles the strip's selection event first, as the test for event 0 after it belongs to the
// buttons and icons.
void cBundleLayerHandler::OnComponentEvent(int event, int id)
{
    if (event == cBundleSwitchComponent::SelectionEvent && id == StripId) {
        if (!m_Strip)
            return;
        // The reference index can lie outside the options, for instance when there are none, so it
        // is checked before it is used.
        const int reference = m_Strip->GetReferenceOptionIndex();
        if (reference >= 0 && reference < m_Strip->GetOptionNum() && m_Strip->GetOption(reference).m_Bundle)
            OnSelectedBundleChanged(m_Strip->GetOption(reference).m_Bundle);
        return;
    }
    if (event != 0)
        return;
    if (id == BackButtonId) {
        CloseLayer();
    } else if (id == BuyButtonId) {
        // The result of the purchase is not read from this object; the buy button follows it
        // through OnBundleOwnershipChanged.
        if (m_SelectedBundle)
            new cMobileBuyBundleProcess(m_SelectedBundle);
    } else if (m_Layer) {
        const int index = m_Layer->GetComponents().FindComponent(id);
        // Any other id may belong to an icon, which the cast decides. An icon does not change the
        // selection itself: it asks the strip to switch, and the selection follows from the
        // strip's own event handled above.
        auto* icon = index >= 0 ? dynamic_cast<cBundleIconComponent*>(m_Layer->GetComponents().GetComponentByIndex(index))
                                : nullptr;
        if (icon && m_Strip && icon->GetBundle())
            m_Strip->SwitchTo(icon->GetBundle().get());
    }
}

// Shows the new bundle and starts its prices. The bundle already selected is ignored, since going
// on would clear its prices and restart the count.
void cBundleLayerHandler::OnSelectedBundleChanged(const Qv::SharedPointer<cBundleDefinition>& bundle)
{
    if (!bundle || bundle.get() == m_SelectedBundle.get())
        return;
    m_SelectedBundle = bundle;
    m_AllTablesOwned = false;
    SetNodeText(m_Description, bundle->GetDescription());
    if (m_TablesData)
        m_TablesData->SetBundle(bundle.get());
    ClearTexts();
    ClearEvents();
    // The state must be set before CheckBundleInfo, which does nothing in any other state. If the
    // icon is already verified the state moves on to counting and the loading texts are skipped.
    m_State = StateWaitingForPrices;
    CheckBundleInfo();
    if (m_State == StateWaitingForPrices)
        SetLoadingTexts();
    UpdateBuyButton();
}

// Moves from waiting to counting once the icon under the strip's reference position is verified.
// It is tried on selection and again after each SKU or ownership update; outside the waiting state
// such an update does not rebuild the events.
void cBundleLayerHandler::CheckBundleInfo()
{
    if (m_State != StateWaitingForPrices)
        return;
    const int reference = m_Strip ? m_Strip->GetReferenceOptionIndex() : -1;
    cBundleIconComponent* icon = nullptr;
    if (m_Strip && reference >= 0 && reference < m_Strip->GetOptionNum())
        icon = m_Strip->GetOption(reference).m_Icon;
    if (!icon) {
        ClearTexts();
        m_State = StateIdle;
        return;
    }
    if (!icon->IsVerified())
        return;
    // CreateEvents comes before UpdateBuyButton because it works out m_AllTablesOwned, which
    // decides the button's caption.
    CreateEvents(icon);
    UpdateBuyButton();
    m_State = StateCounting;
}

cGUIQVMovieNodeOwner* cBundleLayerHandler::PriceNode(int text)
{
    cGUIQVMovieNodeOwner* nodes[3] = {&m_OriginalPrice, &m_DiscountPrice, &m_YouSave};
    return text >= 0 && text < 3 ? nodes[text] : nullptr;
}

// PriceNode returns null for an index outside 0 to 2, and that check also guards the two arrays
// written below.
void cBundleLayerHandler::ShowPrice(int text, Qv::s64 value)
{
    cGUIQVMovieNodeOwner* node = PriceNode(text);
    if (!node)
        return;
    cBundleGUIEvent::SetPrice(value, m_PricePattern.view(), *node);
    m_ShownPrice[text] = value;
    m_PriceShown[text] = true;
}

// When no price is shown, value is left as the caller set it, so the result must be tested before
// value is used.
bool cBundleLayerHandler::GetShownPrice(int text, Qv::s64& value) const
{
    if (text < 0 || text >= 3 || !m_PriceShown[text])
        return false;
    value = m_ShownPrice[text];
    return true;
}

// Forgets the shown prices in any case, but touches the nodes just when their movie is shown.
void cBundleLayerHandler::ClearTexts()
{
    for (bool& shown : m_PriceShown)
        shown = false;
    for (cGUIQVMovieNodeOwner* node : {&m_OriginalPrice, &m_DiscountPrice, &m_YouSave})
        if (node->IsValid() && node->GetMovie() && node->GetMovie()->IsShown())
            SetNodeText(*node, EmptyText());
    if (m_RedLine.IsValid() && m_RedLine.GetMovie() && m_RedLine.GetMovie()->IsShown())
        m_RedLine.Hide();
}

void cBundleLayerHandler::SetLoadingTexts()
{
    for (bool& shown : m_PriceShown)
        shown = false;
    GUI::cGUIParamHolder* holder = Holder();
    const Qv::PureUcs2 loading = holder ? holder->GetText(Qv::PureString("LOADING")) : Qv::PureUcs2();
    for (cGUIQVMovieNodeOwner* node : {&m_OriginalPrice, &m_DiscountPrice, &m_YouSave})
        SetNodeText(*node, loading);
    if (m_RedLine.IsValid())
        m_RedLine.Hide();
}

// Does nothing while the button is inactive or its movie is not shown, so it is called again from
// several places once the state may have changed.
void cBundleLayerHandler::UpdateBuyButton()
{
    if (!m_SelectedBundle || !m_BuyButton || !m_BuyButton->IsActive())
        return;
    const cGUIQVMovieNodeOwner& owner = m_BuyButton->GetOwner();
    if (!owner.GetMovie() || !owner.GetMovie()->IsShown())
        return;
    // Owning all tables singly counts as a purchase too, even when the bundle itself is not marked
    // as purchased.
    if (m_AllTablesOwned || m_SelectedBundle->Purchased) {
        m_BuyButton->SetCaption(Qv::PureString("PURCHASED!"));
        m_BuyButton->Disable();
    } else {
        m_BuyButton->SetCaption(Qv::PureString("BUNDLE_BUY_BUNDLE"));
        m_BuyButton->Enable();
    }
}

// Builds the price sequence for a verified icon: first the full prices, then for each owned table
// a step that lowers them. Afterwards the queue is started, and skipped if this bundle's prices
// have already been shown.
void cBundleLayerHandler::CreateEvents(cBundleIconComponent* icon)
{
    if (!icon)
        return;
    ClearEvents();
    m_PricePattern.set(icon->GetPricePattern());
    const auto& tables = icon->GetTableInfos();
    const auto& skus = icon->GetSKUInfos();

    m_BundlePriceEvent.Reset();
    m_BundlePriceEvent.m_First = true;
    m_BundlePriceEvent.m_Owner = this;
    // skus[0] is the price with no table owned and skus[k] the price after k owned tables. Without
    // SKUs the bundle price is 0.
    m_BundlePriceEvent.m_Discount.m_Target = skus.getCount() > 0 ? skus[0].m_Price : 0;
    Qv::s64 sum = 0;
    for (const auto& table : tables)
        sum += table.m_Price;
    m_BundlePriceEvent.m_Original.m_Target = sum;

    int owned = 0;
    for (const auto& table : tables) {
        if (!table.m_Owned)
            continue;
        ++owned;
        const int contextId = table.m_Table ? table.m_Table->contextId : -1;
        // Each owned table adds two events: one for the table itself, with context id -1 if the
        // entry has no table, and a PriceStep that carries its price. The loop below finds the
        // steps by that marker.
        m_TableEvents.add(cBundleGUITableDiscountEvent(this, contextId));
        cBundleGUITableDiscountEvent& step = m_TableEvents.add(
            cBundleGUITableDiscountEvent(this, cBundleGUITableDiscountEvent::PriceStep));
        step.m_TablePrice = table.m_Price;
    }
    if (owned < tables.getCount()) {
        m_AllTablesOwned = false;
        // Each step starts where the one before ended. Take tables at 300, 200 and 100 with the
        // last two owned, and SKUs at 400, 300 and 200. The original price goes 600 to 400 to 300
        // and the bundle price 400 to 300 to 200. With just the first two SKUs, the second step
        // would hold the bundle price at 300.
        Qv::s64 original = sum;
        Qv::s64 discount = m_BundlePriceEvent.m_Discount.m_Target;
        int k = 0;
        for (cBundleGUITableDiscountEvent& event : m_TableEvents) {
            if (event.m_ContextId != cBundleGUITableDiscountEvent::PriceStep)
                continue;
            ++k;
            event.m_Original.m_Current = original;
            event.m_Original.m_Target = original - event.m_TablePrice;
            event.m_Discount.m_Current = discount;
            // A bundle with fewer SKUs than owned tables keeps its last price.
            event.m_Discount.m_Target = k < skus.getCount() ? skus[k].m_Price : discount;
            original = event.m_Original.m_Target;
            discount = event.m_Discount.m_Target;
        }
    } else {
        // When every table is owned there is nothing left to count down to, so the table events
        // are dropped and the bundle event alone remains.
        m_AllTablesOwned = true;
        m_TableEvents.removeAll();
    }
    // The bundle event is added first so that the full prices stand before the first table lowers
    // them.
    m_PriceEvents.AddCustomEvent(m_BundlePriceEvent);
    for (cBundleGUITableDiscountEvent& event : m_TableEvents)
        m_PriceEvents.AddCustomEvent(event);
    m_PriceEvents.StartProcessing();
    m_BundlePriceEvent.Skip();
    m_BundlePriceEvent.m_Delay = cBundleGUIEvent::FirstDelay;
    for (sActiveBundleEntry& entry : m_ActiveBundles)
        if (entry.m_Bundle.get() == icon->GetBundle().get()) {
            // The mark lives in the active bundle list, so the count is played once for each
            // bundle per opening; coming back to the bundle skips it.
            if (entry.m_Shown)
                m_PriceEvents.SkipEvents();
            entry.m_Shown = true;
            break;
        }
    if (m_RedLine.IsValid())
        m_RedLine.Show();
}

// The queue is reset before the events handed to it are reset and removed, so that it does not go
// on with events that are gone.
void cBundleLayerHandler::ClearEvents()
{
    m_PriceEvents.ResetEvents(false);
    m_BundlePriceEvent.Reset();
    m_TableEvents.removeAll();
    m_PricePattern.setLength(0);
}

void cBundleLayerHandler::OnSKUInfoUpdated(const Qv::PureString& sku, unsigned short flags)
{
    if (!m_SelectedBundle || !IsLayerActive())
        return;
    // The strip hears the update first because it may verify the icon, and CheckBundleInfo asks
    // for just that.
    if (m_Strip)
        m_Strip->OnSKUInfoUpdated(sku, flags);
    CheckBundleInfo();
}

void cBundleLayerHandler::OnTableOwnershipChanged(int contextId)
{
    if (!m_SelectedBundle || !IsLayerActive())
        return;
    if (m_Strip)
        m_Strip->OnTableOwnershipChanged(contextId);
    CheckBundleInfo();
}

void cBundleLayerHandler::OnBundleOwnershipChanged(cObjectPtr)
{
    if (!m_SelectedBundle || !IsLayerActive())
        return;
    UpdateBuyButton();
}

// Starts the closing clip if the movie has one. Without it nothing plays, and OnDeactivate reports
// the end at once.
void cBundleLayerHandler::Deactivate()
{
    if (cGameGUIQVAnim* anim = m_Anim.IsValid() ? m_Anim.AsAnim() : nullptr; anim && anim->m_Animation &&
                                                                               anim->m_Animation->m_clips.getCount() > 1) {
        anim->ActivateClip(1);
        anim->m_Playing = true;
    }
}

// Brings the menus back and resets the handler for the next opening. The screen is reactivated
// before its name and the layer references are dropped, as it needs both.
void cBundleLayerHandler::Deactivated()
{
    if (GUI::cGUIScreenCollection* screens = AsScreens(m_ScreensLayer)) {
        if (!m_ReturnScreen.isEmpty())
            screens->ActivateLastScreenStack(m_ReturnScreen.view(), 0);
        else if (screens->FindScreenByName(kCollectionScreen) >= 0)
            screens->Activate(kCollectionScreen, 0);
        else
            GUI::log_gui.log_(Qv::LogWarning, "bundle offer: no screen to return to, the menus stay as they are");
    } else {
        GUI::log_gui.log_(Qv::LogWarning, "bundle offer: no \"Screens\" layer, the menus stay as they are");
    }
    m_ReturnScreen.setLength(0);
    m_ScreensLayer = Qv::SharedPointer<GUI::cGUILayer>();
    m_InfoPaneLayer = Qv::SharedPointer<GUI::cGUILayer>();
    m_GroupInfoPaneLayer = Qv::SharedPointer<GUI::cGUILayer>();
    m_ActiveBundles.removeAll();
    m_SelectedBundle = Qv::SharedPointer<cBundleDefinition>();
    ClearEvents();
    m_State = StateClosed;
    // The lock is released before the refresh, so that the refresh finds the colour changer
    // unlocked when it applies the active table's skin.
    if (cGUISkinColorChanger* colors = gGUISkinHandler.GetHandler<cGUISkinColorChanger>())
        colors->SetLocked(false);
    gGUISkinHandler.RefreshGUISkin(gActiveTableID, true);
}

void cBundleLayerHandler::Destroy()
{
    m_SKUHandler.Unregister();
    m_OwnershipHandler.Unregister();
    m_BundleOwnershipHandler.Unregister();
    m_ScreensLayer = Qv::SharedPointer<GUI::cGUILayer>();
    m_InfoPaneLayer = Qv::SharedPointer<GUI::cGUILayer>();
    m_GroupInfoPaneLayer = Qv::SharedPointer<GUI::cGUILayer>();
}

// ---------------------------------------------------------------------------
// cBundleLayerPhases

cBundleLayerHandler& cBundleLayerPhases::Handler() const { return m_Bundles->GetBundleHandler(); }

void cBundleLayerPhases::CreateComponents(GUI::cGUIComponentGroup& group, const Qv::SharedPointer<cGUIQVMovie>& movie)
{
    Handler().CreateComponents(group, movie);
}

void cBundleLayerPhases::AddTouchableComponents(GUI::cGUIComponentGroup& group, GUI::cGUITouchHandler& touch)
{
    Handler().AddTouchableComponents(group, touch);
}

void cBundleLayerPhases::SetupNodes(const Qv::SharedPointer<cGUIQVMovie>& movie) { Handler().SetupNodes(movie); }

void cBundleLayerPhases::Destroy() { Handler().Destroy(); }

void cBundleLayerPhases::Activate()
{
    // The source is copied and cleared before the handler runs, so it serves a single opening. An
    // opening that sets no source passes on an empty one.
    const Qv::String source = m_Source;
    m_Source.clear();
    Handler().Activate(source);
}

bool cBundleLayerPhases::OnPreActivate(float dt) { return Handler().OnPreActivate(dt); }

void cBundleLayerPhases::StartActivation() { Handler().StartActivation(); }

// Reopening during the closing turns the closing clip (1) back into the opening clip (0);
// InvertActivation does the reverse.
void cBundleLayerPhases::InvertDeactivation() { m_Bundles->InvertAnim(1, 0); }

// A movie without "Root.Anim" counts as not playing, so the layer becomes active without waiting.
bool cBundleLayerPhases::OnActivate(float) { return !m_Bundles->IsAnimPlaying(); }

void cBundleLayerPhases::Update(float dt) { Handler().Update(dt); }

void cBundleLayerPhases::MoviePostProcess()
{
    cBundleLayerHandler& handler = Handler();
    const cGUIQVMovieNodeOwner& clip = handler.m_TablesClipArea;
    if (clip.IsValid() && clip.GetMovie() && clip.GetMovie()->IsShown() && handler.GetTablesData())
        handler.GetTablesData()->UpdateClipArea(clip);
}

void cBundleLayerPhases::Deactivate() { Handler().Deactivate(); }

bool cBundleLayerPhases::OnDeactivate(float) { return !m_Bundles->IsAnimPlaying(); }

void cBundleLayerPhases::InvertActivation() { m_Bundles->InvertAnim(0, 1); }

void cBundleLayerPhases::Deactivated() { Handler().Deactivated(); }

bool cBundleLayerPhases::OnButtonEvent(GUI::sButtonEventData& event) { return Handler().OnButtonEvent(event); }

// The layer's own OnTouchEvent feeds the strip's touch handler directly and bypasses this method.
// Calling both would give the strip each touch twice.
bool cBundleLayerPhases::OnTouchEvent(GUI::sTouchEventData& event)
{
    return Handler().m_StripTouchHandler.OnTouch(event);
}

void cBundleLayerPhases::OnGestureEvent(GUI::sGestureData& event) { Handler().m_StripTouchHandler.OnGesture(event); }

void cBundleLayerPhases::OnComponentEvent(int event, int id) { Handler().OnComponentEvent(event, id); }

// ---------------------------------------------------------------------------
// cBundleLayer

RTI_DEFINE_CLASS_WITH(cBundleLayer, GUI::tGUILayerClassRTI)

void cBundleLayer::InitClass(cClassRTIBase* rti, cBundleLayer* p) { rti->AddParent<cBasicGUILayer>(p); }

cBundleLayer::cBundleLayer()
{
    // The base class destructor deletes this object, and by then the m_Bundles member is already
    // destroyed. The destructor of cBundleLayerPhases must therefore not reach for the handler.
    m_Handler = new cBundleLayerPhases(this);
    m_Handler->m_Layer = this;
}

cBundleLayer::~cBundleLayer() = default;

bool cBundleLayer::IsAnimPlaying() const
{
    const cGameGUIQVAnim* anim = m_Bundles.m_Anim.IsValid() ? m_Bundles.m_Anim.AsAnim() : nullptr;
    return anim && anim->m_Playing;
}

void cBundleLayer::InvertAnim(int from, int to)
{
    cGameGUIQVAnim* anim = m_Bundles.m_Anim.IsValid() ? m_Bundles.m_Anim.AsAnim() : nullptr;
    // Both clips must exist: for clips 1 and 0 the movie needs at least two. Otherwise nothing is
    // inverted.
    if (anim && anim->m_Animation && anim->m_Animation->m_clips.getCount() > std::max(from, to))
        anim->InvertClip(from, to);
}

void cBundleLayer::Activate(const Qv::PureString& source)
{
    // The source is taken just when the layer is fully closed. Stored while it is open, it would
    // stay behind and be reported by a later opening.
    if (m_State == StateInactive)
        m_Handler->SetParam(source);
    cBasicGUILayer::Activate();
}

void cBundleLayer::Activate(const Qv::PureString& bundleId, const Qv::PureString& source)
{
    // The collection screen closes its group info panel first.
    const Qv::SharedPointer<GUI::cGUILayer> layer = GUI::gGUI.GetGUILayerByName(kScreensLayer);
    if (GUI::cGUIScreenCollection* screens = AsScreens(layer))
        if (GUI::cGUIScreen* collection = screens->GetScreenByName(Qv::PureString("CollectionScreen")))
            if (auto* handler = dynamic_cast<cDelayedActivationScreen*>(collection->GetHandler()))
                handler->DeactivateGroupInfoPanel();
    // The request must be in place before the layer opens, as StartActivation reads it through
    // FindActiveBundles.
    m_Bundles.SetRequestedBundle(bundleId);
    Activate(source);
}

bool cBundleLayer::OnTouchEvent(GUI::sTouchEventData& event)
{
    // Touches during opening and closing are reported as handled, so they go no further.
    if (m_State != StateActive)
        return true;
    GUI::cGUIParamHolder* holder = Holder();
    if (!m_CurrentCamera || !holder)
        return false;
    // The event is converted in place, once, before either touch handler sees it. A second
    // conversion would start from coordinates that are already converted.
    GUI::cGUIInput::ConvertTouchTo(event, *m_CurrentCamera, holder->GetDisplayWidth(), holder->GetDisplayHeight());
    // Both results are stored before they are combined. Written as one expression with ||, a touch
    // taken by the strip would not reach the other controls.
    const bool strip = m_Bundles.m_StripTouchHandler.OnTouch(event);
    const bool others = m_TouchHandler.OnTouch(event);
    return strip || others;
}
