// The bundle offer's icon reads the phone store's prices through the real
// catalogue: its products are looked up one after another and the icon
// hears each through the catalogue's product event.
#include "TOV_GUI/Components/BundleComponents.h"
#include "bundle_definition.h"
#include "storekit.h"

namespace {

using namespace storetest;

TEST_F(StoreTest, BundleIconShowsTheStorePricesThroughTheCatalogue)
{
    Tables tables;
    Qv::SharedPointer<cBundleDefinition> bundle(new cBundleDefinition());
    bundle->ID = Qv::String("pair");
    bundle->Tables.add(11);
    bundle->Tables.add(12);
    auto* sku = new cBundleSKUDefinition();
    sku->SKU = Qv::String("table_c");
    bundle->SKUs.add(sku);

    cBundleIconComponent icon;
    struct Forward {
        cBundleIconComponent* icon;
        void On(const Qv::PureString& id, unsigned short flags) { icon->OnSKUInfoUpdated(id, flags); }
    } forward{&icon};
    PlatformLib::EventHandler<void(const Qv::PureString&, unsigned short)> listener;
    listener.Register(cZoruzozLicenseHandler::Get()->GetSKUInfoEvent(),
                      Qv::Delegate<void(const Qv::PureString&, unsigned short)>::create<&Forward::On>(&forward));
    icon.Setup(bundle);
    EXPECT_FALSE(icon.IsVerified());
    for (int i = 0; i < 100 && !icon.IsVerified(); ++i)
        Frames(1);
    listener.Unregister();
    ASSERT_TRUE(icon.IsVerified());
    ASSERT_EQ(icon.GetTableInfos().getCount(), 2);
    EXPECT_EQ(icon.GetTableInfos()[0].m_Price, 299);
    EXPECT_EQ(icon.GetTableInfos()[1].m_Price, 99);
    EXPECT_EQ(icon.GetSKUInfos()[0].m_Price, 199);
    EXPECT_EQ(Utf8(icon.GetPricePattern()), "%nEUR");
    icon.Setup(Qv::SharedPointer<cBundleDefinition>());
}

} // namespace
