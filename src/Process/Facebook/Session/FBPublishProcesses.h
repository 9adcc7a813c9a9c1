#pragma once
// The social network's post processes as every part of the program starts
// them; they sit with the social session, below the screens that post. No
// social network is reached on the desktop.
//
// cZoruzozPrepareFBPublishProcess prepares a post (it would fetch the name the
// post shows). Create gives none: the caller uses the player's online name at
// once. Tests may script a process instead: it finishes on its first step
// with the scripted name, or with the scripted error.
//
// cZoruzozFBPublishProcess posts a message and a post text about a table and
// a value. Here it posts nothing: it keeps what it was given, counts itself
// among the recorded posts and finishes on its first step; a setting makes it
// finish with an error instead (the post failed). The scores library
// installs the platform's post behind Create at start-up (Install); the
// record of posts is kept either way.
#include "Process/PlatformLib/Process.h"
#include "base/qvtypes.h"
#include "base/ucs2.h"

class cZoruzozPrepareFBPublishProcess : public PlatformLib::Process {
public:
    // The preparation, or null when the platform needs none (here, unless a
    // test scripted one).
    static cZoruzozPrepareFBPublishProcess* Create();

    // The name the post shows (empty: the caller keeps its own).
    const Qv::Ucs2& GetDisplayName() const { return m_DisplayName; }

    bool OnWork(double dt) override;

    // Tests: from now on Create gives a process that finishes with the name
    // (error 0) or with the error code; Reset goes back to none.
    static void ScriptForTest(const Qv::PureUcs2& name, int error);
    static void ResetForTest();

protected:
    cZoruzozPrepareFBPublishProcess(const Qv::PureUcs2& name, int error);

    Qv::Ucs2 m_DisplayName;
    int m_ScriptedError = 0;
};

class cZoruzozFBPublishProcess : public PlatformLib::Process {
public:
    // What one post was asked to carry.
    struct sPost {
        Qv::Ucs2 m_Message;
        Qv::Ucs2 m_PostText;
        int m_Table = -1;
        Qv::s64 m_Value = 0;
    };

    // The error of a post that failed.
    static constexpr int ErrorPostFailed = 1;

    static cZoruzozFBPublishProcess* Create(const Qv::PureUcs2& message, const Qv::PureUcs2& postText, int table,
                                            Qv::s64 value);

    const sPost& GetPost() const { return m_Post; }

    // The platform's post, made (and started) by Create from now on; null
    // goes back to the recording post.
    using Factory = cZoruzozFBPublishProcess* (*)(const sPost& post);
    static void Install(Factory factory);

    bool OnWork(double dt) override;

    // The setting that makes every later post fail (off at start).
    static void SetFailPosts(bool fail);
    static bool GetFailPosts();
    // Every post asked for since the last reset, oldest first.
    static int GetPostCount();
    static const sPost& GetRecordedPost(int index);
    static void ResetRecordForTest();

protected:
    explicit cZoruzozFBPublishProcess(const sPost& post);

    sPost m_Post;
};
