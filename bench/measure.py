"""Whole-process measurements that the benchmarks share."""
import json
import os
import subprocess
import tempfile
import threading
import time


def hyperfine(env, commands, runs=60):
    """Mean wall time in ms of each command (a shell command line)."""
    out = tempfile.mktemp(suffix=".json")
    subprocess.run(["hyperfine", "--shell=none", "--warmup", "5", "--runs", str(runs),
                    "--export-json", out, *commands], env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    results = json.load(open(out))["results"]
    os.unlink(out)
    return [r["mean"] * 1000 for r in results]


def peak_kib(env, argv):
    """Peak resident memory of one run, in KiB (GNU time's %M)."""
    result = subprocess.run(["/usr/bin/time", "-f", "%M", *argv], env=env,
                            capture_output=True, text=True, check=True)
    return int(result.stderr.strip().splitlines()[-1])


def memory_kib(pid):
    """Resident memory of a running process now (VmRSS) and at its peak so far (VmHWM), in KiB."""
    values = {}
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                values[key] = int(rest.split()[0])
    return values


def cpu_seconds(pid, seconds):
    """The CPU time (user and system) the process spends over the next seconds."""
    def used():
        fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    before = used()
    time.sleep(seconds)
    return (used() - before) / os.sysconf("SC_CLK_TCK")


def traced_cost(pid, seconds, meanwhile=None):
    """CPU seconds and system calls (strace -c -f) of a running process over the next seconds;
    meanwhile, if given, runs on a thread of its own until they are over (it gets an Event that
    is set then)."""
    trace = tempfile.mktemp()
    tracer = subprocess.Popen(["strace", "-c", "-f", "-o", trace, "-p", str(pid)],
                              stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    over = threading.Event()
    helper = threading.Thread(target=meanwhile, args=(over,)) if meanwhile else None
    if helper:
        helper.start()
    cpu = cpu_seconds(pid, seconds)
    over.set()
    if helper:
        helper.join()
    tracer.send_signal(2)
    tracer.wait()
    calls = 0
    for line in open(trace):
        parts = line.split()
        if parts and parts[-1] == "total":
            calls = int(parts[3]) if len(parts) >= 5 else int(parts[2])
    os.unlink(trace)
    return cpu, calls


def idle_cost(argv, env, seconds):
    """CPU seconds and system calls of a running process over an idle period."""
    probe = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL)
    time.sleep(1.0)
    cost = traced_cost(probe.pid, seconds)
    probe.kill()
    probe.wait()
    return cost
