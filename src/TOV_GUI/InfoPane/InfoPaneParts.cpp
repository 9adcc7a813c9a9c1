/*
 * Turns class names and node paths from a pane's configuration into live GUI components, and adds
 * small helpers for binding nodes, collecting navigation, finding pictures and tinting materials.
 * A component takes two steps: FindComponentClass checks the name against the class registry, then
 * CreateComponent takes that class, checks the node with HasNode and attaches the new object to
 * the group and the movie. The functions keep no state of their own; a missing node or class ends
 * in null or a skipped item.
 */
#include "TOV_GUI/InfoPane/InfoPaneParts.h"

#include "base/format.h"
#include "base/log.h"

#include "GUI/Components/BasicGUIComponent.h"
#include "GUI/GUI.h"
#include "GUI/GraphicsLib.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "TOV_GUI/Components/TOVAutoNav.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "base/embeddedstring.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "render/effectmaterial.h"

namespace InfoPaneParts {

cClassRTIBase* FindComponentClass(const Qv::PureString& name, const cClassRTIBase& base, const char* key)
{
    if (name.isEmpty())
        return nullptr;
    cClassRTIBase* found = cClassRTIRegistry::GetInstance()->GetClass(name);
    // An abstract class can't be created, so it is refused like an unknown one. The test against
    // cBasicGUIComponent comes on top of the caller's base, since that base need not itself be a
    // component.
    if (!found || dynamic_cast<tAbstractClassRTI*>(found) || !found->IsInstanceOf(&base) ||
        !found->IsInstanceOf(&cBasicGUIComponent::s_ClassRTI)) {
        GUI::log_gui.log_(Qv::LogError,
                          Qv::PureString("info pane: %n names no usable component class \"%n\", none is made"),
                          Qv::PureString(key), name);
        return nullptr;
    }
    return found;
}

bool HasNode(const Qv::SharedPointer<cGUIQVMovie>& movie, const char* path)
{
    return movie && movie->GetNode(Qv::PureString(path)) != nullptr;
}

void BindBelow(const Qv::SharedPointer<cGUIQVMovie>& movie, const Qv::PureString& root,
               cGUIQVMovieNodeOwner* const* owners, const char* const* names, int count)
{
    // Old bindings go first, so the early return below can't leave an owner pointing into a
    // previous movie.
    for (int i = 0; i < count; ++i)
        owners[i]->Invalidate();
    cGUIQVMovieNode* rootNode = movie ? movie->GetNode(root) : nullptr;
    if (!rootNode)
        return;
    cGUIQVMovieNodeOwner rootOwner;
    rootOwner.Set(movie, rootNode);
    for (int i = 0; i < count; ++i)
        if (cGUIQVMovieNode* node = rootOwner.FindNodeByName(Qv::PureString(names[i])))
            owners[i]->Set(movie, node);
}

void AddActiveNavNode(cBasicGUIComponent* component, Qv::EmbeddedFenceArray<cTOVAutoNavInterfaceBase*, 256>& list)
{
    if (!component || !component->IsActive())
        return;
    if (cTOVAutoNavInterfaceBase* nav = component->GetInterface<cTOVAutoNavInterfaceBase>())
        if (!list.isFull())
            list.add(nav);
}

cGUIQVTexture* PreloadedPicture(const Qv::PureString& name)
{
    Qv::EmbeddedString<256> path;
    const cTOVGUIParamHolder* holder = cTOVGUIParamHolder::Get();
    // Without a parameter holder the prefix is empty and the name is looked up as it stands.
    path.format("%n%n", holder ? holder->GetGFxPath() : Qv::PureString(), name);
    return GUI::gGUI.GetGraphicsLib().GetPreloadedTextureByName(path.view());
}

cBasicGUIComponent* CreateComponent(cClassRTIBase* componentClass, GUI::cGUIComponentGroup& group,
                                    const Qv::SharedPointer<cGUIQVMovie>& movie, const char* path, int id)
{
    if (!componentClass)
        return nullptr;
    if (!HasNode(movie, path)) {
        GUI::log_gui.log_(Qv::LogWarning, Qv::PureString("info pane: no node %n in %n for a configured component"),
                          Qv::PureString(path), movie ? movie->GetPath() : Qv::PureString("(no movie)"));
        return nullptr;
    }
    cObjectPtr object = componentClass->CreateObject();
    auto* component = object.Cast<cBasicGUIComponent>();
    if (!component) {
        // The object exists but is of the wrong kind, so it goes back to the class that made it.
        componentClass->DestroyObject(object);
        return nullptr;
    }
    component->m_Id = id;
    group.AddComponent(component);
    component->SetNode(movie, Qv::PureString(path));
    return component;
}

} // namespace InfoPaneParts

namespace InfoPaneParts {

void TintColorMaterials(const Qv::DynamicArray<cGUIQVMovieNodeOwner>& materials, int optionCount, int index)
{
    auto* holder = dynamic_cast<cTOVGUIParamHolder*>(GUI::gGUI.GetParamHolder());
    if (!holder)
        return;
    const Qv::DynamicArray<Qv::s32>& colors = holder->GetColors();
    const int count = colors.getCount() < optionCount ? colors.getCount() : optionCount;
    if (count <= 0)
        return;
    for (int j = 0; j < materials.getCount(); ++j) {
        auto* material = dynamic_cast<Qv::EffectMaterial*>(materials[j].AsMaterial(0));
        if (!material)
            continue;
        const Qv::s32 parameter = material->findParameterIndexByName(Qv::PureString("color"));
        if (parameter < 0)
            continue;
        // The double modulo also keeps a negative index in range: with count 4, index -1 and j 0,
        // -1 % 4 is -1, plus 4 is 3, so entry 3 is used. Red sits in the highest of the three
        // bytes: 0xFF8000 becomes 1.0, about 0.502 and 0.0.
        const Qv::u32 rgb = static_cast<Qv::u32>(colors[((index + j) % count + count) % count]);
        material->m_parameters[parameter].setFloatAt(0, static_cast<float>((rgb >> 16) & 0xFF) / 255.0f);
        material->m_parameters[parameter].setFloatAt(1, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f);
        material->m_parameters[parameter].setFloatAt(2, static_cast<float>(rgb & 0xFF) / 255.0f);
        // The parameters were written directly, so the material's instance hash must be marked as
        // out of date.
        material->m_flags |= Qv::Material::flagInstanceHashStale;
    }
}

} // namespace InfoPaneParts
