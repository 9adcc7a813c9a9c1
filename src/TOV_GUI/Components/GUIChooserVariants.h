#pragma once
// Two more looks of the option chooser, created by class name:
// - cMETROChooser: the name on top of the Name rectangle and the option's
//   own text just below it.
// - cGUITextureChooser: an option whose text ends in ".qvt" is a picture
//   (the texture of that path) shown on the "Btn" plane beside the name;
//   other options are texts beside the name. The pair is always centred,
//   whatever the reading direction.
#include "GUI/GUIQVTexture.h"
#include "TOV_GUI/Components/GUIChooser.h"

class cMETROChooser : public cGUIChooserBase {
    RTI_DECLARE_CLASS(cMETROChooser)
public:
    // The option's box is this share of the rectangle's height.
    static constexpr float OptionShare = 0.66f;

    cMETROChooser() = default;
    cMETROChooser(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                  const Qv::PureString& path, const sDescriptor& descriptor, int id, float inDelay)
        : cGUIChooserBase(group, movie, path, descriptor, id, inDelay)
    {
    }
    ~cMETROChooser() override = default;

    void PostInitialize() override { cGUIChooserBase::PostInitialize(); }
    void SetupNodes() override;
    void SetOption() override;
    void SetOptionAlpha(float alpha) override;
    void SetOptionPos() override;

    // The last layout: the name box's height and the option's top edge
    // from the rectangle's centre.
    float GetNameBoxHeight() const { return m_NameBoxHeight; }
    float GetOptionTop() const { return m_OptionTop; }

    cGUIQVMovieNodeOwner m_Option;

private:
    float m_NameBoxHeight = 0.0f;
    float m_OptionTop = 0.0f;
};

class cGUITextureChooser : public cGUIChooserBase {
    RTI_DECLARE_CLASS(cGUITextureChooser)
public:
    // The picture's slot beside the name.
    static constexpr float PictureSlot = 0.64f;

    cGUITextureChooser() = default;
    cGUITextureChooser(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                       const Qv::PureString& path, const sDescriptor& descriptor, int id, float inDelay)
        : cGUIChooserBase(group, movie, path, descriptor, id, inDelay)
    {
    }
    // Releases the picture.
    ~cGUITextureChooser() override;

    void PostInitialize() override { cGUIChooserBase::PostInitialize(); }
    void SetupNodes() override;
    void Activate() override;
    // The base's, then the picture goes and the plane shows its own texture.
    void Deactivated() override;
    void SetOption() override;
    // Fades a text option only; a picture stays.
    void SetOptionAlpha(float alpha) override;
    void SetOptionPos() override;

    // Whether the option's text names a picture: at least 4 bytes in UTF-8
    // ending in ".qvt" (as written, case and all).
    bool IsPicture(int index) const;
    bool IsTextShown() const { return m_TextShown; }
    float GetNameX() const { return m_NameX; }
    float GetOptionX() const { return m_OptionX; }
    float GetOptionAlphaShown() const { return m_OptionAlphaShown; }
    const cGUIQVTexture& GetPicture() const { return m_Picture; }

    cGUIQVMovieNodeOwner m_Option;
    cGUIQVTexture m_Picture;
    bool m_TextShown = true;

private:
    float m_NameX = 0.0f;
    float m_OptionX = 0.0f;
    float m_OptionAlphaShown = 0.0f;
};
