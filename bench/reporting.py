"""The measurements bench/kwin.py and bench/gnome.py share: the probe against a bare receiver of
the same compositor helper, switch latency, --once and idle cost."""
import argparse
import os
import statistics
import subprocess

from headless import PROBE, ROOT
from measure import hyperfine, idle_cost, peak_kib
from wayland import switch_latency


BUILD = os.path.join(ROOT, "build/default")
BARE = os.path.join(BUILD, "bench/peers/bare-report-receiver")


def prepare():
    """The command line's options, once the probe and the bare receiver are built."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--switches", type=int, default=100)
    parser.add_argument("--idle-seconds", type=float, default=30)
    # Switch latency alone, with the programs as built: what runs in the Debian 13 root
    # (scripts/trixie-desktops.sh run), which has neither the build tools nor the measuring ones.
    parser.add_argument("--latency-only", action="store_true")
    parser.add_argument("--no-build", action="store_true")
    args = parser.parse_args()
    if not args.no_build:
        subprocess.run(["cmake", "--build", BUILD, "--target", "orvel-probe",
                        "bare-report-receiver"], check=True, stdout=subprocess.DEVNULL)
    return args


class Window:
    """What switch_latency passes to the commands; the switches here need no window ids."""
    con_id = None


def measure(env, commands, subjects, label, args):
    """commands.run() switches to the other window; subjects are (name, argv) pairs."""
    print(f"switch latency over {args.switches} switches (median / p90):")
    for name, argv in subjects:
        samples = sorted(switch_latency(argv, env, commands, [Window(), Window()],
                                        args.switches))
        p90 = samples[int(len(samples) * 0.9) - 1] if samples else float("nan")
        print(f"  {name:40} {statistics.median(samples):.2f} / {p90:.2f} ms"
              f" ({len(samples)} lines)")

    if args.latency_only:
        return
    print("--once (hyperfine mean; GNU time peak memory):")
    mean = hyperfine(env, [f"{PROBE} --once"], runs=100)[0]
    print(f"  {'orvel-probe --once, ' + label:40} {mean:.2f} ms, "
          f"{peak_kib(env, [PROBE, '--once']) / 1024:.1f} MB")

    print(f"idle for {args.idle_seconds:.0f} s:")
    cpu, calls = idle_cost([PROBE], env, args.idle_seconds)
    print(f"  {label + ' source':40} {cpu:.3f} s CPU, {calls} system calls")
