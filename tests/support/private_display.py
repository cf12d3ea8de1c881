"""An Xvfb X server of a test's own, on the first free display (or VARDEL_DISPLAY's)."""
import os
import subprocess


def start_xvfb(*arguments):
    """Starts Xvfb with the arguments and returns (process, display name such as ":3").

    Xvfb writes the display number and then a newline; the pipe stays open until both have
    arrived, since a write to a closed pipe makes the server quit."""
    # VARDEL_DISPLAY names the display's number where a machine shared by several runs gives
    # each its own.
    display = [f":{os.environ['VARDEL_DISPLAY']}"] if os.environ.get("VARDEL_DISPLAY") else []
    reading, writing = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(writing), *display, *arguments],
                              pass_fds=[writing], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(writing)
    received = b""
    with os.fdopen(reading, "rb") as pipe:
        while not received.endswith(b"\n"):
            chunk = pipe.read1(16)
            if not chunk:
                break
            received += chunk
    if not received.endswith(b"\n"):
        server.wait()
        raise RuntimeError(f"Xvfb did not start (exit code {server.returncode})")
    return server, ":" + received.decode().strip()
