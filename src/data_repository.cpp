/*
 * Shares model and animation files by name between their users. Adding a file only registers an
 * empty object with the load repository; its contents arrive when that load runs, so pools are
 * added first and lend models afterwards. Pools grow on demand.
 */
#include "data_repository.h"

#include <cstring>

#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/loadrepository.h"
#include "base/syserror.h"

ModelRepository::~ModelRepository()
{
    for (RModel* model : models)
        delete model;
}

RModel& ModelRepository::getAnUnused()
{
    for (RModel* model : models)
        if (!model->inUse) {
            // Marked before it is handed out, so the next call passes it by. The search starts at
            // the front: with models 0 and 2 in use, model 1 is returned.
            model->inUse = 1;
            return *model;
        }
    RModel* copy = new RModel;
    // Names, deep copies of what the kinds share, and materials of its own.
    prototype().copyTo(*copy, 7, true);
    copy->setName(prototype().getName().view());
    copy->inUse = 1;
    models.add(copy);
    return *copy;
}

ModelRepository& DataRepository::addModelRepository(Qv::LoadRepository& loadRepository,
                                                    const Qv::PureString& fileName)
{
    if (ModelRepository* known = findModelRepository(fileName))
        return *known;
    ModelRepository& pool = modelRepositories.add();
    RModel* prototype = new RModel;
    // Must be the pool's first entry, because prototype() reads slot 0. The pool deletes it with
    // the others.
    pool.models.add(prototype);
    loadRepository.add(Qv::ConstString(fileName), *prototype);
    return pool;
}

ModelRepository* DataRepository::findModelRepository(const Qv::PureString& fileName)
{
    for (Qv::s32 i = 0; i < modelRepositories.getCount(); ++i)
        if (modelRepositories[i].prototype().getName() == fileName)
            return &modelRepositories[i];
    return nullptr;
}

ModelRepository& DataRepository::getModelRepository(const Qv::PureString& fileName)
{
    ModelRepository* pool = findModelRepository(fileName);
    if (!pool) {
        Qv::EmbeddedString<512> text;
        text.format("data repository: no model pool \"%n\" was added", fileName);
        // One byte more than the text's 512, for the terminator. The stop must not return, since
        // the code after this block dereferences the null pool.
        char message[513];
        std::memcpy(message, text.chars(), static_cast<size_t>(text.length()));
        message[text.length()] = '\0';
        Qv::fatalStop(message);
    }
    return *pool;
}

Qv::Fp::Animation& DataRepository::addAnimation(Qv::LoadRepository& loadRepository, const Qv::PureString& fileName)
{
    for (Qv::s32 i = 0; i < animations.getCount(); ++i)
        if (animations[i].getName() == fileName)
            return animations[i];
    Qv::Fp::Animation& animation = animations.add();
    loadRepository.add(Qv::ConstString(fileName), animation);
    return animation;
}
