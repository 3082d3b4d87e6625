#pragma once

namespace cutivo {

class AppDelegateMac;

// The process-wide accessor of the application object.
class UtilShared {
public:
    static AppDelegateMac* appDelegate();

private:
    friend class AppDelegateMac;
    static void setAppDelegate(AppDelegateMac* delegate);
};

} // namespace cutivo
