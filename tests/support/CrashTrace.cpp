// Linked into every test program: a test process that dies of a fatal signal writes the
// signal, the name of the thread it hit and that thread's stack to stderr before it dies as it
// would have. A crash in a CI run then says where it happened; the frames of the test program
// are offsets that addr2line reads against a build of the same commit.
#include <execinfo.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <initializer_list>

namespace {

void writeText(const char* text) {
    const ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

const char* signalName(int signal) {
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGABRT:
        return "SIGABRT";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    default:
        return "a fatal signal";
    }
}

// Only async-signal-safe calls, besides backtrace(), which install() has already loaded.
void onFatalSignal(int signal) {
    char thread[17] = {};
    prctl(PR_GET_NAME, thread, 0, 0, 0);
    writeText("\n*** ");
    writeText(signalName(signal));
    writeText(" in thread \"");
    writeText(thread);
    writeText("\"; its stack:\n");
    void* frames[64];
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

bool install() {
    void* warmUp[1];
    backtrace(warmUp, 1); // loads the unwinder now, not inside the handler
    struct sigaction action = {};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (const int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) {
        sigaction(signal, &action, nullptr);
    }
    return true;
}

const bool installed = install();

} // namespace
