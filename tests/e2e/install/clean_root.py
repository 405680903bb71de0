"""A clean, minimal Debian 12 root (debootstrap's minbase variant) to install a package into,
as a new user's lean machine has it: only what the package itself depends on gets added.

    with CleanRoot(folder) as root:          # unpacked from the cache, mounts made
        root.run(["useradd", ...])            # a command inside the root (chroot)
        root.apt_get(["install", ...])        # apt-get inside, one root at a time (below)
        root.path("/usr/lib")                # a path inside, seen from outside
        root.bind("/tmp/.X11-unix")          # a host folder shown at the same place inside

The base root is made once and kept as a tarball in the cache folder (BLOBS_CLEAN_ROOT_CACHE,
default /var/cache/qoravex-blobs/e2e); downloaded packages are kept in the cache's apt
folder, so a second run neither bootstraps nor downloads again. Needs root, debootstrap and
Debian's package registry (the host's first apt source)."""

import fcntl
import os
import shutil
import subprocess
import tempfile

CACHE = os.environ.get("BLOBS_CLEAN_ROOT_CACHE", "/var/cache/qoravex-blobs/e2e")
SUITE = "bookworm"
BOOTSTRAP_TIMEOUT = 1200


def _mirror():
    """The host's Debian mirror (the first deb.debian.org-like URI of its apt sources)."""
    for folder, name in (("/etc/apt/sources.list.d", "debian.sources"), ("/etc/apt", "")):
        path = os.path.join(folder, name) if name else os.path.join(folder, "sources.list")
        try:
            with open(path) as f:
                for line in f:
                    words = line.split()
                    if words[:1] == ["URIs:"] and len(words) > 1:
                        return words[1]
                    if words[:1] == ["deb"] and len(words) > 2:
                        return words[1]
        except OSError:
            continue
    return "http://deb.debian.org/debian"


def base_tarball():
    """The cached tarball of a freshly bootstrapped root; made on the first call."""
    tarball = os.path.join(CACHE, "%s-minbase.tar.gz" % SUITE)
    if os.path.isfile(tarball):
        return tarball
    os.makedirs(CACHE, exist_ok=True)
    with tempfile.TemporaryDirectory(dir=CACHE) as work:
        target = os.path.join(work, "root")
        mirror = _mirror()
        subprocess.run(["debootstrap", "--variant=minbase", SUITE, target, mirror], check=True,
                       capture_output=True, timeout=BOOTSTRAP_TIMEOUT)
        # The root's own apt sources: the release and its updates from the same mirror.
        with open(os.path.join(target, "etc", "apt", "sources.list"), "w") as f:
            f.write("deb %s %s main\ndeb %s %s-updates main\n" % (mirror, SUITE, mirror, SUITE))
        partial = tarball + ".part"
        subprocess.run(["tar", "-C", target, "-czf", partial, "."], check=True,
                       capture_output=True, timeout=600)
        os.replace(partial, tarball)
    return tarball


def _mounts_under(folder):
    prefix = os.path.realpath(folder) + "/"
    with open("/proc/self/mounts") as f:
        points = [line.split()[1].replace("\\040", " ") for line in f]
    return [p for p in points if (p + "/").startswith(prefix)]


class CleanRoot:
    """A fresh copy of the base root in `folder`, with /proc, /dev and the package cache
    mounted while in use. On exit every mount is undone and the copy removed, whatever happened
    inside; should a mount stay, nothing is removed (it would reach into the host's folders)."""

    def __init__(self, folder):
        self.root = os.path.join(folder, "root")
        self._mounts = []

    def __enter__(self):
        try:
            os.makedirs(self.root)
            subprocess.run(["tar", "-C", self.root, "-xzf", base_tarball()], check=True,
                           capture_output=True, timeout=600)
            self._mount(["-t", "proc", "proc"], "/proc")
            self.bind("/dev")
            archives = os.path.join(CACHE, "apt-archives")
            os.makedirs(os.path.join(archives, "partial"), exist_ok=True)
            self._mount(["--bind", archives], "/var/cache/apt/archives")
            shutil.copy("/etc/resolv.conf", self.path("/etc/resolv.conf"))
        except BaseException:
            self._unmount_all()
            raise
        return self

    def __exit__(self, *exc):
        self._unmount_all()
        left = _mounts_under(self.root)
        if left:
            raise RuntimeError("mounts left in the clean root, not removed: %s" % left)
        shutil.rmtree(self.root, ignore_errors=True)

    def path(self, inside):
        return os.path.join(self.root, inside.lstrip("/"))

    def bind(self, host_folder):
        self._mount(["--bind", host_folder], host_folder)

    def run(self, args, env=None, **kwargs):
        """Runs `args` inside the root with a small environment of its own (plus `env`)."""
        full_env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LANG": "C.UTF-8",
                    "DEBIAN_FRONTEND": "noninteractive", "HOME": "/root"}
        full_env.update(env or {})
        return subprocess.run(["chroot", self.root] + args, env=full_env, **kwargs)

    def apt_get(self, args, **kwargs):
        """apt-get `args` inside the root. Every root shares the cache's package folder, and
        apt takes its lock without waiting: roots of tests running side by side (or of two
        test runs on one machine) take turns here instead of failing."""
        with open(os.path.join(CACHE, "apt-archives.lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            return self.run(["apt-get"] + args, **kwargs)

    def popen(self, args, env=None, **kwargs):
        full_env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LANG": "C.UTF-8", "HOME": "/root"}
        full_env.update(env or {})
        return subprocess.Popen(["chroot", self.root] + args, env=full_env, **kwargs)

    def _mount(self, how, inside):
        target = self.path(inside)
        os.makedirs(target, exist_ok=True)
        subprocess.run(["mount"] + how + [target], check=True, capture_output=True)
        self._mounts.append(target)

    def _unmount_all(self):
        # Newest first; lazily, so a process still holding a file inside cannot keep the
        # mount (and the host folder behind it) in the temporary tree.
        while self._mounts:
            subprocess.run(["umount", "-l", self._mounts.pop()], capture_output=True)
