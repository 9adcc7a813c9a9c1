#pragma once
// The ad presentation holder: the launch hands it the application's window
// and root view controller, which it keeps for the whole run. The providers
// ask the application for the root view controller themselves and never
// ask it. Its volume-keeping delegate (QanAdSystemDelegate) belongs to
// another platform's runtime and is not built here: the reference stays
// null. Main thread only.
#include "Process/PlatformLib/Singleton.h"

class QanAdSystemDelegate;

// The window layer's opaque handles (_linux/ViewControllers.h).
struct UIWindow;
struct UIViewController;

// The ad presentation holder as the launch reaches it: the one installed
// below (the launch installs it before it calls Init), else one that only
// reports the call.
class cQanAdSystem {
public:
    static cQanAdSystem& Get();
    // Null: the reporting one again.
    static void Install(cQanAdSystem* system);
    virtual ~cQanAdSystem() = default;
    virtual void Init(UIWindow* window, UIViewController* rootViewController);
};

class cQanAdSystemImpl : public PlatformLib::Singleton<cQanAdSystemImpl>, public cQanAdSystem {
    friend class PlatformLib::Singleton<cQanAdSystemImpl>;

public:
    using PlatformLib::Singleton<cQanAdSystemImpl>::Get;
    // Creates the holder (once) and installs it behind the launch's
    // declaration.
    static cQanAdSystemImpl* Install();
    ~cQanAdSystemImpl() override;

    void Init(UIWindow* window, UIViewController* rootViewController) override;

    UIWindow* GetWindow() const { return m_Window; }
    UIViewController* GetRootViewController() const { return m_RootViewController; }
    QanAdSystemDelegate* GetDelegate() const { return m_Delegate; }

private:
    cQanAdSystemImpl() = default;

    UIWindow* m_Window = nullptr;
    UIViewController* m_RootViewController = nullptr;
    // Never set on this platform.
    QanAdSystemDelegate* m_Delegate = nullptr;
};
