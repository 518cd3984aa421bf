// The process's signal dispositions and fork hooks. They are process-wide state: one module sets
// them, so that no module replaces another's handler unseen and each rule (a stop signal the
// parent chose to ignore stays ignored) is kept in one place. Everything else asks here.
#pragma once

#include <signal.h>

namespace zev::process {

// Takes SIGTERM and SIGINT for `handler`, which may only make async-signal-safe calls. A stop
// signal this process started with ignored stays ignored: the parent (a shell's background job,
// a service manager) chose that. Gives whether SIGINT was taken. Call once, before any thread.
bool TakeStopSignals(void (*handler)(int));

// In a forked child only (async-signal-safe): the stop signals go back to what the process
// started with (the default action, or ignored where the parent ignored them) and are unblocked.
void ResetStopSignalsInChild();

// Takes a fault signal (SIGBUS, SIGSEGV) for `handler` (SA_SIGINFO, on the alternate stack when
// one is set). `previous` receives the action it replaces, for PassOnSignal. Gives false when the
// system refused it.
bool TakeFaultSignal(int signal_number, void (*handler)(int, siginfo_t*, void*),
                     struct sigaction* previous);

// From inside a handler taken by TakeFaultSignal (async-signal-safe): acts as if that handler had
// never been installed, giving the signal to `previous`. A fault with the default action repeats
// on return and then takes it; a signal sent by another process is raised again.
void PassOnSignal(int signal_number, siginfo_t* info, void* context,
                  const struct sigaction& previous);

// Runs `hook` in every child forked by any thread of this process, before fork returns there; the
// hook may only make async-signal-safe calls. The same hook given again is registered once.
void RunInForkedChildren(void (*hook)());

}  // namespace zev::process
