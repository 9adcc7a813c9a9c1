#pragma once
// DataRepository: the model and animation files that several objects of one
// table share. A model file is read once and kept as a pool of model
// instances that are handed out and given back (each ball takes its model
// from a pool); an animation file is read once and shared by name. In split
// play the second table draws from the first table's repository.
//
// Files are registered with the load repository of the table's load when
// they are first asked for, and read with the other table files; pools and
// animations are never removed while the repository lives, so the addresses
// handed out stay valid (both are kept in pages of 64 that never move).
// Names are compared whole, in the order they were added.
#include "base/dynamicarray.h"
#include "base/pagearray.h"
#include "scene/animation.h"
#include "scene/model.h"

namespace Qv {
class LoadRepository;
class PureString;
} // namespace Qv

// A model of a pool; its name is the file name it was registered under.
class RModel : public Qv::Fp::Model {
public:
    // Handed out (true) or free; its user clears it to give the model back.
    Qv::u8 inUse = 0;
};

// One model file as a pool: the first model is the prototype that the file
// is read into, the others are copies of it.
class ModelRepository {
public:
    ModelRepository() = default;
    // Deletes every model of the pool.
    ~ModelRepository();
    ModelRepository(const ModelRepository&) = delete;
    ModelRepository& operator=(const ModelRepository&) = delete;

    // The first free model (the prototype first), now in use. When every
    // model is in use, a new copy of the prototype with clones of its
    // materials. The prototype must have been read.
    RModel& getAnUnused();
    RModel& prototype() const { return *models[0]; }

    Qv::DynamicArray<RModel*> models;
};

class DataRepository {
public:
    DataRepository() = default;
    DataRepository(const DataRepository&) = delete;
    DataRepository& operator=(const DataRepository&) = delete;

    // The pool of the file: the one added before under that name, else a new
    // pool whose prototype is registered with the load repository under it.
    ModelRepository& addModelRepository(Qv::LoadRepository& loadRepository, const Qv::PureString& fileName);
    // The pool added under the name; null when there is none.
    ModelRepository* findModelRepository(const Qv::PureString& fileName);
    // The same; a name never added is a programming error (the orderly stop).
    ModelRepository& getModelRepository(const Qv::PureString& fileName);
    // The animation added before under the name, else a new one registered
    // with the load repository under it.
    Qv::Fp::Animation& addAnimation(Qv::LoadRepository& loadRepository, const Qv::PureString& fileName);

    Qv::PageArray<Qv::Fp::Animation> animations;
    Qv::PageArray<ModelRepository> modelRepositories;
};
