#pragma once
// The online configuration's in-app purchases as the booster handler answers
// them, for the store's tests: each code with its product id. The sale
// products and the list of products answer as without a handler.
#include <string>
#include <utility>
#include <vector>

#include "Process/Store/BoosterProducts.h"

namespace testsupport {

class BoosterProducts : public cMEKBoosterProducts {
public:
    using Codes = std::vector<std::pair<std::string, std::string>>;
    explicit BoosterProducts(Codes codes) : m_Codes(std::move(codes)) {}

    Qv::String GetInAppPurchaseSKUByCode(const Qv::String& code, bool) const override
    {
        for (const auto& [c, id] : m_Codes)
            if (code == Qv::PureString(c.c_str()))
                return Qv::String(id.c_str());
        return Qv::String();
    }
    Qv::String GetInAppPurchaseCodeBySKU(const Qv::String& productId) const override
    {
        for (const auto& [c, id] : m_Codes)
            if (productId == Qv::PureString(id.c_str()))
                return Qv::String(c.c_str());
        return Qv::String();
    }

private:
    Codes m_Codes;
};

} // namespace testsupport
