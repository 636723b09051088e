"""Real browsers for the end-to-end tests and benchmarks: Firefox ESR and Chromium, each with a
profile of its own, started on a desktop whose accessibility is on."""
import os
import subprocess
import tempfile
import time

import desktops

# A quiet Firefox profile: no first-run pages (they would need the network), no prompts.
FIREFOX_PREFS = """
user_pref("browser.aboutwelcome.enabled", false);
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("datareporting.policy.firstRunURL", "");
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("browser.tabs.warnOnClose", false);
"""


class Browser:
    """One browser with a profile of its own; later invocations open tabs in it."""

    def __init__(self, kind, env, folder, accessible=True, launcher=(), owner=None):
        """launcher: a command prefix that runs the browser (as another user, say); owner: the
        user the profile then belongs to."""
        self.kind, self.env = kind, env
        self.profile = tempfile.mkdtemp(prefix=f"orvel-{kind}-", dir=folder)
        if kind == "firefox":
            with open(os.path.join(self.profile, "user.js"), "w") as prefs:
                prefs.write(FIREFOX_PREFS)
            self.command = [*launcher, "firefox-esr", "--profile", self.profile]
        else:
            self.command = [*launcher, "chromium", f"--user-data-dir={self.profile}",
                            "--no-first-run",
                            "--no-default-browser-check", "--disable-gpu", "--no-sandbox",
                            "--password-store=basic", "--disable-features=Translate"]
            if accessible:
                self.command.append("--force-renderer-accessibility")
        if owner:
            subprocess.run(["chown", "-R", owner, self.profile], check=True)
        self.process = None

    def open(self, url, private=False):
        """The first call starts the browser; later ones open a tab (or a private window)."""
        flags = []
        if private:
            flags = ["--private-window"] if self.kind == "firefox" else ["--incognito"]
        elif self.process and self.kind == "firefox":
            flags = ["--new-tab"]
        started = desktops.spawn([*self.command, *flags, url], env=self.env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if self.process is None:
            self.process = started
        else:
            started.wait(timeout=20)  # hands the address to the running browser and ends

    def previous_tab(self, window_name):
        """Ctrl+Page_Up, typed into the browser's window."""
        window = subprocess.run(["xdotool", "search", "--sync", "--name", window_name],
                                env=self.env, capture_output=True, text=True, timeout=20,
                                check=True).stdout.split()[0]
        subprocess.run(["xdotool", "windowactivate", "--sync", window], env=self.env,
                       check=True, timeout=10)
        time.sleep(0.5)  # the browser takes the keyboard a moment after the activation
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+Prior"], env=self.env,
                       check=True, timeout=10)

    def close(self):
        if self.process:
            desktops.end(self.process)
            self.process = None
