/*
 * Builds the texts that do not depend on the enum's type, so the FREnumPVP template can share
 * them: the definition of a label list, the error for an unknown label and the quoted label.
 */
#include "CFrond/Common/Nodes/FREnumPVP.h"

#include "CFrond/Common/FRBlockAllocator.h"
#include "CFrond/Common/FREngine.h"
#include <cstring>

FRStr FREnumDefinition(const char* const* labels, unsigned count)
{
    char text[1024];
    unsigned n = 0;
    auto append = [&](const char* piece) {
        // Pieces are cut once 1024 characters are reached, so a very long list loses its end,
        // closing bracket included.
        for (; *piece && n < sizeof text; ++piece)
            text[n++] = *piece;
    };
    append("StringListProvider([");
    for (unsigned i = 0; i < count; ++i) {
        if (i > 0)
            append(", ");
        append("\"");
        append(labels[i]);
        append("\"");
    }
    append("])");
    // The buffer has no terminator, so its length goes along.
    return FRBlockAllocator::GetGlobalAllocator().Allocate(text, n);
}

void FREnumSetError(FRPropertyValueProviderBase& provider, const Qv::PureString& text, const FRStr& definition)
{
    Qv::EmbeddedString<2048> message;
    message.format("Invalid enum value : %n\nEnum definition:\n%n", text, definition.View());
    provider.SetError(message.view());
}

FRStr FREnumQuoted(FREngine* engine, const char* label)
{
    Qv::EmbeddedString<256> text;
    text.format("\"%n\"", Qv::PureString(label));
    return FRPropertyValueProviderBase::MakeText(engine, text.chars(), static_cast<unsigned>(text.length()));
}
