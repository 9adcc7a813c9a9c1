#pragma once
// The price lookup of one product (cQPGetPriceOfSKUProcess, made through
// Create as its platform process cQPiOSGetPriceOfSKUProcess) and the price
// cache filled from every products answer of the store, consulted before the
// store is asked again. The cache lives for the whole run and keeps the
// first answer for each product. Main thread only.
#include "Process/PlatformLib/Process.h"
#include "Process/Store/AppStoreHandler.h"
#include "base/dynamicarray.h"
#include "base/qvstring.h"
#include "base/ucs2.h"

class cQPGetPriceOfSKUProcess : public PlatformLib::Process {
public:
    // The price template is cut to this many characters.
    static constexpr int TemplateCapacity = 64;

    struct sProductInfo {
        Qv::String m_ProductId;
        Qv::Ucs2 m_FormattedPrice;
        float m_Price = 0.0f;
        Qv::String m_CurrencyCode;
        float m_SecondPrice = 0.0f;
        Qv::String m_SecondCurrencyCode;
        Qv::Ucs2 m_PriceTemplate;
    };
    static Qv::DynamicArray<sProductInfo> sCachedProductInformation;

    // The platform lookup of the product, registered at once; the caller
    // keeps a reference, waits for it to finish and reads the results.
    static PlatformLib::PPtr<cQPGetPriceOfSKUProcess> Create(const Qv::PureString& productId);
    void AddSKU(const Qv::PureString& productId);
    // Appends a cache entry unless the product has one (which stays).
    static void AddToCachedSKUs(const Qv::PureString& productId, float price, const Qv::PureString& currencyCode,
                                const Qv::PureUcs2& formattedPrice, float secondPrice,
                                const Qv::PureString& secondCurrencyCode, const Qv::PureUcs2& priceTemplate);
    static const sProductInfo* FindCachedProductInfoBySKU(const Qv::PureString& productId);

    const Qv::DynamicArray<Qv::String>& GetProductList() const { return m_ProductList; }
    // The product asked for and the results, in the cache's form.
    const sProductInfo& GetResult() const { return m_Result; }
    const Qv::String& GetProductId() const { return m_Result.m_ProductId; }
    const Qv::Ucs2& GetFormattedPrice() const { return m_Result.m_FormattedPrice; }
    float GetPrice() const { return m_Result.m_Price; }
    const Qv::String& GetCurrencyCode() const { return m_Result.m_CurrencyCode; }
    float GetSecondPrice() const { return m_Result.m_SecondPrice; }
    const Qv::String& GetSecondCurrencyCode() const { return m_Result.m_SecondCurrencyCode; }
    const Qv::Ucs2& GetPriceTemplate() const { return m_Result.m_PriceTemplate; }

    // The store handler's answer: the results and the answered state.
    virtual void SetAnswer(float price, const Qv::PureString& currencyCode, const Qv::PureUcs2& formattedPrice,
                           const Qv::PureUcs2& priceTemplate) = 0;

protected:
    explicit cQPGetPriceOfSKUProcess(const Qv::PureString& productId);

    sProductInfo m_Result;
    Qv::DynamicArray<Qv::String> m_ProductList;
};

class cQPiOSGetPriceOfSKUProcess : public cQPGetPriceOfSKUProcess, public ciOSAppStoreHandler {
public:
    enum eLookupState { eStart = 0, eRequest = 1, eWaiting = 2, eAnswered = 3, eFailed = 4 };
    static constexpr float TimeOut = 5.0f;
    static constexpr int ErrorNoAnswer = -1;

    explicit cQPiOSGetPriceOfSKUProcess(const Qv::PureString& productId);
    ~cQPiOSGetPriceOfSKUProcess() override;

    bool OnWork(double dt) override;
    bool OnCancel(double dt) override;
    void SetAnswer(float price, const Qv::PureString& currencyCode, const Qv::PureUcs2& formattedPrice,
                   const Qv::PureUcs2& priceTemplate) override;
    int GetLookupState() const { return m_LookupState; }

    // Whether the device is online (the store installs the shell's answer;
    // default: online).
    using OnlineCheck = bool (*)();
    static void SetOnlineCheck(OnlineCheck check);
    // The "BUY" text of the string table (the text itself without one).
    static Qv::Ucs2 BuyText();

private:
    int m_LookupState = eStart;
    float m_TimeOut = TimeOut;
};
