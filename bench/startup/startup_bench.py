#!/usr/bin/env python3
"""Start-up to first frame: the program against a bare Qt window, alternately, under one Xvfb.

Usage: startup_bench.py PROGRAM BARE_WINDOW [ROUNDS]
Prints both medians and their ratio; never fails for being slow.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time


def start_xvfb():
    for display in range(90, 120):
        if os.path.exists(f"/tmp/.X{display}-lock"):
            continue
        proc = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", "1400x800x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)
        if proc.poll() is None:
            return proc, f":{display}"
    sys.exit("could not start Xvfb")


# Wall time of one run, and the processor time it took (steadier on a busy machine). The wait
# blocks in wait4: subprocess's own wait with a timeout polls with sleeps of up to 50 ms, which
# rounded every run up to the next poll.
def timed(cmd, env, cpu=None):
    t0 = time.perf_counter()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    watchdog = threading.Timer(60, proc.kill)
    watchdog.start()
    try:
        _, status, usage = os.wait4(proc.pid, 0)
    finally:
        watchdog.cancel()
    wall = time.perf_counter() - t0
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        raise subprocess.CalledProcessError(proc.returncode, cmd)
    if cpu is not None:
        cpu.append(usage.ru_utime + usage.ru_stime)
    return wall


def main():
    program, bare = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 15
    xvfb, display = start_xvfb()
    home = tempfile.mkdtemp()
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", HOME=home,
               XDG_CONFIG_HOME=os.path.join(home, ".config"), ORVANE_QUIT_AFTER_FIRST_FRAME="1")
    try:
        for _ in range(3):  # warm-up: page cache, font cache
            timed([program], env)
            timed([bare], env)
        ours, floor, ours_cpu, floor_cpu = [], [], [], []
        for _ in range(rounds):
            ours.append(timed([program], env, ours_cpu))
            floor.append(timed([bare], env, floor_cpu))
        m_ours, m_floor = statistics.median(ours), statistics.median(floor)
        print(f"start-up to first frame, {rounds} rounds alternating after 3 warm-up rounds")
        print(f"  bare Qt window : median {m_floor * 1000:7.1f} ms (min {min(floor) * 1000:.1f})")
        print(f"  media editor   : median {m_ours * 1000:7.1f} ms (min {min(ours) * 1000:.1f})")
        print(f"  ratio          : {m_ours / m_floor:.2f}x (target within 1.3x)")
        c_ours, c_floor = statistics.median(ours_cpu), statistics.median(floor_cpu)
        print(f"  processor time : bare {c_floor * 1000:.1f} ms, media editor {c_ours * 1000:.1f} ms, "
              f"{c_ours / c_floor:.2f}x")
    finally:
        xvfb.terminate()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
