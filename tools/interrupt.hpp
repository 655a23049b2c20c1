#pragma once
// Ctrl+C and SIGTERM for the commands that work for a while (capture,
// render-audio, play): the signal only raises a flag, which the command's
// loop reads, so that it can stop cleanly and say what it left behind.
#include <pthread.h>
#include <signal.h>

#include <atomic>

namespace tool {

namespace interrupt_detail {

inline std::atomic<bool> seen{false};
static_assert(std::atomic<bool>::is_always_lock_free);  // safe to store from a signal handler

inline void on_signal(int) { seen.store(true); }

}  // namespace interrupt_detail

// Installs the handler for SIGINT and SIGTERM. Interrupted system calls are
// restarted, so a write in progress completes.
inline void catch_interrupts() {
    struct sigaction action {};
    action.sa_handler = interrupt_detail::on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// True once SIGINT or SIGTERM has arrived.
inline bool interrupted() { return interrupt_detail::seen.load(); }

// Runs `start` (which starts a thread) with SIGINT and SIGTERM blocked, so
// that the new thread never takes them: they stay with the thread that reads
// the flag.
template <typename Start>
void without_interrupts(Start start) {
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    start();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace tool
