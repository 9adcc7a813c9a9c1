#pragma once
// The checks of a finished download, run on the worker thread of the queue
// "DownloadCheck" so that reading a large file never holds up a frame; the
// completion comes back on the main thread. A failed check sets the job's
// error code -1. Both compare the file with the fingerprint the server
// announced, so a file that is only consistent with itself is refused.
#include "Process/PlatformLib/Job.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

namespace PlatformLib {

// True when the expected digest is empty, or when it is the SHA-256 of the
// file's content as 64 hexadecimal digits (any case). A file that cannot be
// read fully does not match.
bool DownloadDigestMatches(const Qv::PureString& path, const Qv::PureString& expectedSha256);

// Standard base64 (no line breaks) of the 32 bytes of eight digest words,
// each word's bytes most significant first.
Qv::String FingerprintText(const Qv::u32 words[8]);

// A package (".qvp" of the fingerprinted version): its header must read,
// state the file's size and a fingerprint equal to the one computed over
// the file and to the expected one.
class DownloaderQvpValidatorJob : public Job {
public:
    // A digest that is not empty must match too (DownloadDigestMatches).
    DownloaderQvpValidatorJob(const Qv::PureString& path, const Qv::PureString& expectedFingerprint,
                              const Qv::PureString& expectedSha256 = Qv::PureString(""));
    void OnRun() override;

    // The check itself, on the calling thread.
    static bool Check(const Qv::PureString& path, const Qv::PureString& expectedFingerprint);

private:
    Qv::String m_Path;
    Qv::String m_Fingerprint;
    Qv::String m_Sha256;
};

// Any other file: its size must be the expected one and the base64 of the
// SHA-256 of its content the expected fingerprint.
class DownloaderGenericValidatorJob : public Job {
public:
    DownloaderGenericValidatorJob(const Qv::PureString& path, const Qv::PureString& expectedFingerprint,
                                  Qv::s64 expectedSize, const Qv::PureString& expectedSha256 = Qv::PureString(""));
    void OnRun() override;

    static bool Check(const Qv::PureString& path, const Qv::PureString& expectedFingerprint, Qv::s64 expectedSize,
                      const Qv::PureString& expectedSha256 = Qv::PureString());

private:
    Qv::String m_Path;
    Qv::String m_Fingerprint;
    Qv::s64 m_Size;
    Qv::String m_Sha256;
};

} // namespace PlatformLib
