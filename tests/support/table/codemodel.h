#pragma once
// zztest::CodeModel: a model's nodes made in code and registered as a loaded
// model registers its nodes (in the node list in the order added, among the
// transformables and the animatables), so that lookups by name, animation
// bindings, scenes and the table's walks over the model see them as they
// would see a model file's.
//
// The model gets an unnamed root at identity when it has none; nodes added
// without a parent hang below the root.
#include <memory>
#include <string>

#include "base/matrix.h"

namespace Qv {
namespace Fp {
class Model;
class Space;
class Transformable;
} // namespace Fp
} // namespace Qv

namespace zztest {

class CodeModel {
public:
    explicit CodeModel(Qv::Fp::Model& model);

    // A plain transformable at the local matrix (or position).
    Qv::Fp::Transformable& add(const std::string& name, const Qv::Matrix_float& local,
                               Qv::Fp::Space* parent = nullptr);
    Qv::Fp::Transformable& add(const std::string& name, Qv::Point3_float position, Qv::Fp::Space* parent = nullptr);
    // A node of another kind made by the caller; the model owns it.
    template<class Node>
    Node& adopt(std::unique_ptr<Node> node, const std::string& name, const Qv::Matrix_float& local,
                Qv::Fp::Space* parent = nullptr)
    {
        Node& n = *node;
        place(node.release(), name, local, parent);
        return n;
    }

    Qv::Fp::Model& model() const { return m_model; }
    Qv::Fp::Space& root() const;

private:
    void place(Qv::Fp::Transformable* node, const std::string& name, const Qv::Matrix_float& local,
               Qv::Fp::Space* parent);

    Qv::Fp::Model& m_model;
};

} // namespace zztest
