"""Programs a test starts, stopped on every way out.

Each runs in a session of its own, so a kill reaches whatever it started
too (nginx's workers). The kernel signals it when the thread that started it
ends, so start them from the main thread: then even a test that CTest kills
at its timeout leaves none behind. Whatever still runs when the test exits
is killed then.
"""
import atexit
import ctypes
import os
import signal
import subprocess

_PR_SET_PDEATHSIG = 1
_prctl = ctypes.CDLL(None, use_errno=True).prctl
_started = []


def popen_options(death_signal=signal.SIGKILL):
    """What subprocess.Popen needs for a process that watch() then takes:
    death_signal is what the kernel sends it when the test ends. A program
    whose children would outlive its SIGKILL (nginx's workers) takes the
    signal on which it stops them."""
    def die_with_the_test():
        # Runs in the child before exec: a system call, nothing more.
        _prctl(_PR_SET_PDEATHSIG, death_signal)
    return {"start_new_session": True, "preexec_fn": die_with_the_test}


def watch(process):
    """Takes a process started with popen_options() to kill at exit."""
    _started.append(process)
    return process


def start(command, death_signal=signal.SIGKILL, **options):
    """subprocess.Popen(command, **options), stopped on every way out."""
    return watch(subprocess.Popen(command, **popen_options(death_signal), **options))


def kill(process):
    """Kills the process and everything in its session, and reaps it."""
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    process.wait()


def stop(process, stop_signal=signal.SIGTERM, timeout=30):
    """Asks the process to end and returns its exit status; kills it, and
    raises TimeoutError, when it has not ended in time."""
    if process.poll() is None:
        process.send_signal(stop_signal)
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            kill(process)
            raise TimeoutError(f"{process.args[0]} did not end within {timeout} s of signal {stop_signal}")
    return process.returncode


@atexit.register
def _kill_what_is_left():
    for process in _started:
        kill(process)
