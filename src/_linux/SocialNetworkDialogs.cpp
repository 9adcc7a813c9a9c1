// In place of the social network's client library's share and feed dialogs:
// they record what they were asked to show and end as the test scripted, in
// a later frame.
#include "_linux/SocialNetworkClient.h"

namespace SocialNetwork {

namespace {
constexpr int kNotAvailable = 1;
}

bool Client::CanPresentShareDialog(const ShareParameters&) const
{
    return m_ShareDialogAvailable;
}

void Client::PresentShareDialog(const ShareParameters& parameters, DialogHandler handler)
{
    m_ShareDialogs.push_back(parameters);
    AnswerDialog(std::move(handler));
}

void Client::PresentFeedDialog(const Parameters& dictionary, DialogHandler handler)
{
    m_FeedDialogs.push_back(dictionary);
    AnswerDialog(std::move(handler));
}

void Client::AnswerDialog(DialogHandler handler)
{
    // The script is copied when the dialog is presented, so a ScriptDialogs or ResetDialogs call
    // before the answer arrives doesn't change it.
    const DialogOutcome outcome = m_DialogOutcome;
    const std::string result = m_DialogResult;
    const DialogError error = m_DialogError;
    Deliver([this, handler, outcome, result, error] {
        // Counted before the handler check, so a test waiting on the count also sees dialogs
        // presented without a handler.
        ++m_AnsweredDialogs;
        if (!handler)
            return;
        switch (outcome) {
        case DialogOutcome::Post:
            handler(result, nullptr);
            break;
        case DialogOutcome::Close:
            handler(std::string(), nullptr);
            break;
        case DialogOutcome::Fail:
            // The pointer refers to the copy held by this call; a handler that needs the error
            // later must copy it.
            handler(std::string(), &error);
            break;
        }
    });
}

void Client::ScriptDialogs(DialogOutcome outcome, const std::string& resultAddress, int errorCode,
                           const std::string& errorText)
{
    // The script stays in force for later dialogs until replaced or reset. Fail without further
    // arguments gives code 0 and an empty text, not the default code 1.
    m_DialogOutcome = outcome;
    m_DialogResult = resultAddress;
    m_DialogError = DialogError{errorCode, errorText};
}

void Client::ResetDialogs()
{
    m_DialogOutcome = DialogOutcome::Fail;
    m_DialogResult.clear();
    // Has to match the member initialiser in the header, so that a reset restores the starting
    // answer.
    m_DialogError = DialogError{kNotAvailable, "not available"};
    m_ShareDialogAvailable = false;
    m_FeedDialogs.clear();
    m_ShareDialogs.clear();
    m_AnsweredDialogs = 0;
}

} // namespace SocialNetwork
