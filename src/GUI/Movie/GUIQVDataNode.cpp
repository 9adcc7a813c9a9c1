/*
 * Carries a named configuration struct through a movie unread. The class record passes both ways
 * of filling an object on to the node's own overloads, of which one stores name and value and the
 * other reports an error.
 */
#include "GUI/Movie/GUIQVDataNode.h"

#include "GUI/Movie/GUIQVMovie.h"

void tGUIMovieDataNodeClassRTI::SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node, bool subObjectPaths,
                                              cConfigSerializer* serializer)
{
    if (cGUIQVDataNode* data = object.Cast<cGUIQVDataNode>())
        data->SerializeFrom(node, subObjectPaths, serializer);
}

void tGUIMovieDataNodeClassRTI::SerializeFrom(cObjectPtr object, const Qv::ConfigValue& value, bool subObjectPaths,
                                              cConfigSerializer* serializer)
{
    if (cGUIQVDataNode* data = object.Cast<cGUIQVDataNode>())
        data->SerializeFrom(value, subObjectPaths, serializer);
}

RTI_DEFINE_CLASS_WITH(cGUIQVDataNode, tGUIMovieDataNodeClassRTI)

void cGUIQVDataNode::InitClass(cClassRTIBase* rti, cGUIQVDataNode* p) { rti->AddParent<cGUIQVMovieNode>(p); }

cGUIQVDataNode::cGUIQVDataNode()
{
    m_Type = eGUIMovieNode_Data;
    // Without the Processed flag that a model node sets, as Process does nothing here.
    m_Flags = eGUIMovieNodeFlag_Visible;
}

void cGUIQVDataNode::SerializeFrom(const Qv::ConfigNode& node, bool, cConfigSerializer*)
{
    m_Name = node.name;
    m_Value = node.value;
}

// Name and value stay as they were after the error.
void cGUIQVDataNode::SerializeFrom(const Qv::ConfigValue&, bool, cConfigSerializer*)
{
    cGUIQVMovie::ConfigError(this, "a data node that is", Qv::PureString("no named struct of the file"));
}

cGUIQVMovieNode* cGUIQVDataNode::Clone(const cGUIQVMovieNode*) const
{
    // Flags come from the constructor, so a clone of a shown node does not start as shown.
    auto* clone = new cGUIQVDataNode;
    clone->m_Name = m_Name;
    clone->m_Value = m_Value;
    return clone;
}
