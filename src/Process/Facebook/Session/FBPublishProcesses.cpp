/*
 * Creates the preparation and post processes and remembers each post asked for. Create of a post
 * stores it first, then hands it to the installed factory or, without one, makes a process that
 * sends nothing. The script, failure flag, factory and record are shared by the whole program and
 * not locked.
 */
#include "Process/Facebook/Session/FBPublishProcesses.h"

#include <vector>

namespace {

// The scripted preparation of tests.
struct sPrepareScript {
    // Tells "no script" from a script with an empty name and error 0; while it is false, Create
    // returns null.
    bool m_Active = false;
    Qv::Ucs2 m_Name;
    int m_Error = 0;
};

sPrepareScript& PrepareScript()
{
    static sPrepareScript script;
    return script;
}

bool s_FailPosts = false;
cZoruzozFBPublishProcess::Factory s_Factory = nullptr;

std::vector<cZoruzozFBPublishProcess::sPost>& Record()
{
    static std::vector<cZoruzozFBPublishProcess::sPost> posts;
    return posts;
}

} // namespace

// --- the preparation

cZoruzozPrepareFBPublishProcess::cZoruzozPrepareFBPublishProcess(const Qv::PureUcs2& name, int error)
    : PlatformLib::Process(Qv::PureString("cZoruzozPrepareFBPublishProcess"), true), m_DisplayName(name),
      m_ScriptedError(error)
{
}

cZoruzozPrepareFBPublishProcess* cZoruzozPrepareFBPublishProcess::Create()
{
    const sPrepareScript& script = PrepareScript();
    if (!script.m_Active)
        return nullptr;
    return new cZoruzozPrepareFBPublishProcess(script.m_Name, script.m_Error);
}

bool cZoruzozPrepareFBPublishProcess::OnWork(double)
{
    if (m_ScriptedError != 0)
        SetError(m_ScriptedError);
    return true;
}

void cZoruzozPrepareFBPublishProcess::ScriptForTest(const Qv::PureUcs2& name, int error)
{
    sPrepareScript& script = PrepareScript();
    script.m_Active = true;
    script.m_Name = Qv::Ucs2(name);
    script.m_Error = error;
}

void cZoruzozPrepareFBPublishProcess::ResetForTest() { PrepareScript() = sPrepareScript(); }

// --- the post

cZoruzozFBPublishProcess::cZoruzozFBPublishProcess(const sPost& post)
    : PlatformLib::Process(Qv::PureString("cZoruzozFBPublishProcess"), true), m_Post(post)
{
}

cZoruzozFBPublishProcess* cZoruzozFBPublishProcess::Create(const Qv::PureUcs2& message, const Qv::PureUcs2& postText,
                                                           int table, Qv::s64 value)
{
    sPost post;
    post.m_Message = Qv::Ucs2(message);
    post.m_PostText = Qv::Ucs2(postText);
    post.m_Table = table;
    post.m_Value = value;
    // Recorded before the factory runs, so the count covers a post even when the factory gives no
    // process.
    Record().push_back(post);
    if (s_Factory)
        return s_Factory(post);
    return new cZoruzozFBPublishProcess(post);
}

bool cZoruzozFBPublishProcess::OnWork(double)
{
    // Read at the step, not in Create: a flag set in between still makes a waiting post fail.
    if (s_FailPosts)
        SetError(ErrorPostFailed);
    return true;
}

void cZoruzozFBPublishProcess::Install(Factory factory) { s_Factory = factory; }

void cZoruzozFBPublishProcess::SetFailPosts(bool fail) { s_FailPosts = fail; }
bool cZoruzozFBPublishProcess::GetFailPosts() { return s_FailPosts; }
int cZoruzozFBPublishProcess::GetPostCount() { return int(Record().size()); }

// An index outside the record gives a blank post, table -1 and value 0. A valid one gives a
// reference into the vector, which the next Create or reset can invalidate; copy what must last.
const cZoruzozFBPublishProcess::sPost& cZoruzozFBPublishProcess::GetRecordedPost(int index)
{
    static const sPost none;
    if (index < 0 || index >= GetPostCount())
        return none;
    return Record()[size_t(index)];
}

void cZoruzozFBPublishProcess::ResetRecordForTest()
{
    // The installed factory stays in place.
    Record().clear();
    s_FailPosts = false;
}
