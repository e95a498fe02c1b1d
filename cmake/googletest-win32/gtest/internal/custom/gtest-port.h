// GoogleTest's customisation header for the Windows build, found before the
// empty one GoogleTest ships. The Windows programs are built with the win32
// thread model, whose C++ library has no std::mutex or std::condition_variable;
// GoogleTest uses them for one class only, Notification, which lets its own
// thread tests hold a new thread until it is told to start. Here it is an
// event of the system's instead.
#ifndef BRIVANA_GTEST_CUSTOM_PORT_H
#define BRIVANA_GTEST_CUSTOM_PORT_H

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace testing::internal {

class Notification {
public:
    Notification() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Notification() { CloseHandle(event_); }
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    void Notify() { SetEvent(event_); }
    void WaitForNotification() { WaitForSingleObject(event_, INFINITE); }

private:
    HANDLE event_;
};

} // namespace testing::internal

#define GTEST_HAS_NOTIFICATION_ 1

#endif // BRIVANA_GTEST_CUSTOM_PORT_H
