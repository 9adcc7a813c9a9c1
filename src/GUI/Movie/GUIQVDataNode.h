#pragma once
// cGUIQVDataNode: a piece of configuration carried in a movie for code to
// read. Its struct is stored whole (the "Class" entry included) and not
// interpreted; the keys are agreed between the movie file and the code that
// reads them. It has no children and binds nothing.
#include "base/config.h"

#include "GUI/Movie/GUIQVMovieNode.h"

// The record of the data node: both ways of filling an object reach the
// node's own SerializeFrom.
class tGUIMovieDataNodeClassRTI : public tClassRTI {
public:
    using tClassRTI::tClassRTI;

    void SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node, bool subObjectPaths,
                       cConfigSerializer* serializer) override;
    void SerializeFrom(cObjectPtr object, const Qv::ConfigValue& value, bool subObjectPaths,
                       cConfigSerializer* serializer) override;
};

class cGUIQVDataNode : public cGUIQVMovieNode {
    RTI_DECLARE_CLASS_WITH(cGUIQVDataNode, tGUIMovieDataNodeClassRTI)
public:
    cGUIQVDataNode();

    // A named struct of the file: the name and a deep copy of the value.
    virtual void SerializeFrom(const Qv::ConfigNode& node, bool subObjectPaths, cConfigSerializer* serializer);
    // A bare value (through a "Template", or an unnamed item) is a
    // configuration error: a data node must be a named struct of the file.
    virtual void SerializeFrom(const Qv::ConfigValue& value, bool subObjectPaths, cConfigSerializer* serializer);

    void Initialize(cGUIQVMovieNode*, cGraphicsLib*) override {}
    cGUIQVMovieNode* Clone(const cGUIQVMovieNode* parent) const override;
    void PostInitialize() override {}
    void Show(cGraphicsLib*, Qv::Fp::Scene&) override { SetFlag(eGUIMovieNodeFlag_Shown, true); }
    void Process(float) override {}
    void ValidateWorldMatrix() override {}
    void Hide(cGraphicsLib*, Qv::Fp::Scene&) override { SetFlag(eGUIMovieNodeFlag_Shown, false); }
    void SetVisibility(bool) override {}

    // The struct the movie file gave, or null (a node built in code).
    const Qv::Config* GetData() const { return m_Value.getStruct(); }
    Qv::Config* GetData() { return m_Value.getStruct(); }

    Qv::ConfigValue m_Value;
};
