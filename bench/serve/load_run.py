"""What the load runs share: a free loopback port, percentiles, the server's
sanitizer reports, and potential-serve asked to stop as an operator would,
killed only when it does not stop in time."""
import signal
import socket
import subprocess


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(len(values) * p / 100))] if values else float("nan")


def sanitizer_reports(log):
    """The lines of the server's log file `log` that a sanitizer wrote."""
    log.seek(0)
    return [line for line in log.read().decode("utf-8", "replace").splitlines()
            if "runtime error" in line or "Sanitizer" in line or "ERROR" in line]


def stop(server, seconds):
    """SIGTERM, then the exit status; killed after `seconds` without one."""
    server.send_signal(signal.SIGTERM)
    try:
        return server.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        server.kill()
        return server.wait()
