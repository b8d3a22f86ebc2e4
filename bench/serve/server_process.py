"""The load runs' common end: potential-serve asked to stop as an operator
would, and killed only when it does not stop in time."""
import signal
import subprocess


def stop(server, seconds):
    """SIGTERM, then the exit status; killed after `seconds` without one."""
    server.send_signal(signal.SIGTERM)
    try:
        return server.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        server.kill()
        return server.wait()
