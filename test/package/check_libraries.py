#!/usr/bin/env python3
"""The libraries of the packaged program, against the releases the package is made for.

  check_libraries.py PROGRAM DEB

Fails (exit 1, one line per fault) when
- the program NEEDs a soname missing from SONAMES below: a library whose soname is not the same
  in Debian 12, Debian 13 and Ubuntu 24.04 (ICU's carries the release's ICU version) can never
  load on all three, so the table only holds sonames that every release ships;
- a NEEDED library is not called: none of the program's undefined symbols is defined by it;
- the package's Depends lacks a clause for a NEEDED library that every release's own package
  satisfies (Debian 12's name, and the "t64" names where the 64-bit time transition renamed the
  package), at or above the floor dpkg-shlibdeps finds on this Debian 12 system;
- Depends names a package no NEEDED library or RUN_TIME_DEPENDS accounts for (a stale entry).

Sources of the table, amd64, looked up in January 2027:
- Debian 12 (bookworm): this build system (dpkg -S on each library, Debian 12 point release).
- Debian 13 (trixie): the Debian archive itself, deb.debian.org trixie main: `apt-cache show`
  for the package names and the SONAME of each library file in the package (objdump -p), e.g.
  libzip5 1.11.3-2 ships libzip.so.5, libsword1.9.0t64 1.9.0+dfsg-7+b2 ships libsword.so.1.9.0.
- Ubuntu 24.04 (noble, with noble-updates): packages.ubuntu.com/noble/<package> and its file
  lists, e.g. packages.ubuntu.com/noble/libzip4t64 (1.7.3-1.1ubuntu2, libzip.so.4),
  packages.ubuntu.com/noble-updates/amd64/libwebkit2gtk-4.1-0/filelist (libwebkit2gtk-4.1.so.0),
  packages.ubuntu.com/noble/libjavascriptcoregtk-4.1-0 (depends on libglib2.0-0t64, zlib1g).
"""

import os
import re
import subprocess
import sys
import tempfile

RELEASES = ("Debian 12", "Debian 13", "Ubuntu 24.04")

# soname: the package that ships it in Debian 12, Debian 13 and Ubuntu 24.04.
SONAMES = {
    "libc.so.6": ("libc6", "libc6", "libc6"),
    "libm.so.6": ("libc6", "libc6", "libc6"),
    "ld-linux-x86-64.so.2": ("libc6", "libc6", "libc6"),
    "libstdc++.so.6": ("libstdc++6", "libstdc++6", "libstdc++6"),
    "libgcc_s.so.1": ("libgcc-s1", "libgcc-s1", "libgcc-s1"),
    "libglib-2.0.so.0": ("libglib2.0-0", "libglib2.0-0t64", "libglib2.0-0t64"),
    "libgobject-2.0.so.0": ("libglib2.0-0", "libglib2.0-0t64", "libglib2.0-0t64"),
    "libgio-2.0.so.0": ("libglib2.0-0", "libglib2.0-0t64", "libglib2.0-0t64"),
    "libgtk-3.so.0": ("libgtk-3-0", "libgtk-3-0t64", "libgtk-3-0t64"),
    "libgdk-3.so.0": ("libgtk-3-0", "libgtk-3-0t64", "libgtk-3-0t64"),
    "libgdk_pixbuf-2.0.so.0": ("libgdk-pixbuf-2.0-0", "libgdk-pixbuf-2.0-0", "libgdk-pixbuf-2.0-0"),
    "libcairo.so.2": ("libcairo2", "libcairo2", "libcairo2"),
    "libwebkit2gtk-4.1.so.0": ("libwebkit2gtk-4.1-0", "libwebkit2gtk-4.1-0", "libwebkit2gtk-4.1-0"),
    "libjavascriptcoregtk-4.1.so.0": (
        "libjavascriptcoregtk-4.1-0", "libjavascriptcoregtk-4.1-0", "libjavascriptcoregtk-4.1-0"),
    "libsoup-3.0.so.0": ("libsoup-3.0-0", "libsoup-3.0-0", "libsoup-3.0-0"),
    "libcurl.so.4": ("libcurl4", "libcurl4t64", "libcurl4t64"),
    "libbrotlidec.so.1": ("libbrotli1", "libbrotli1", "libbrotli1"),
    "libz.so.1": ("zlib1g", "zlib1g", "zlib1g"),
    # Coming with the own-songs library and the Bibles. SWORD's soname carries its upstream
    # version (1.9.0), the same in all three releases; a new SWORD release renames it, and this
    # check says so the day a release ships another.
    "libsqlite3.so.0": ("libsqlite3-0", "libsqlite3-0", "libsqlite3-0"),
    "libsword.so.1.9.0": ("libsword1.9.0", "libsword1.9.0t64", "libsword1.9.0t64"),
    # The host asks GStreamer's registry and device providers what the tracks can play on
    # (packages.ubuntu.com/noble-updates/libgstreamer1.0-dev depends on libgstreamer1.0-0).
    "libgstreamer-1.0.so.0": ("libgstreamer1.0-0", "libgstreamer1.0-0", "libgstreamer1.0-0"),
}

# Libraries whose soname differs across the three releases, with what each ships: the program
# must not link them (ICU's soname is its version).
REFUSED = {
    "libicuuc.so.72": "ICU: libicuuc.so.72, libicuuc.so.76, libicuuc.so.74",
    "libicui18n.so.72": "ICU: libicui18n.so.72, libicui18n.so.76, libicui18n.so.74",
    # ZIPs are read and written by the program's own code on zlib (host/src/archive).
    "libzip.so.4": "libzip: libzip.so.4, libzip.so.5, libzip.so.4",
    "libzip.so.5": "libzip: libzip.so.4, libzip.so.5, libzip.so.4",
}

# Linked today although a release lacks them, each with the package per release (None where the
# release ships another soname) and what still needs it. Reported on every run; the package does
# not install on that release until the entry is gone.
PENDING = {}

# Needed at run time though no linker sees them: the MP3 decoder and the sound output that
# WebKit's media player loads.
RUN_TIME_DEPENDS = {"gstreamer1.0-plugins-good"}


def run(*args, cwd=None):
    return subprocess.run(args, check=True, capture_output=True, text=True, cwd=cwd).stdout


def needed(program):
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", run("readelf", "-dW", program))


def symbols(path, undefined):
    """Dynamic symbol names (versions stripped): the undefined ones, or the defined ones."""
    names = set()
    for line in run("readelf", "--dyn-syms", "-W", path).splitlines():
        fields = line.split()
        if len(fields) < 8 or not fields[0].endswith(":"):
            continue
        if (fields[6] == "UND") == undefined and fields[4] in ("GLOBAL", "WEAK"):
            names.add(fields[7].split("@")[0])
    return names


def library_path(soname):
    for line in run("ldconfig", "-p").splitlines():
        parts = line.strip().split(" => ")
        if len(parts) == 2 and parts[0].split(" ")[0] == soname and "x86-64" in parts[0]:
            return parts[1]
    return None


def clauses(field):
    """"a (>= 1) | b (>= 1), c" as [[("a", "1"), ("b", "1")], [("c", None)]]."""
    out = []
    for clause in filter(None, (c.strip() for c in field.split(","))):
        alternatives = []
        for alt in clause.split("|"):
            m = re.fullmatch(r"\s*([a-z0-9.+-]+)\s*(?:\(>=\s*([^)]+)\))?\s*", alt)
            if not m:
                raise SystemExit(f"cannot read the relation {alt!r}")
            alternatives.append((m.group(1), m.group(2)))
        out.append(alternatives)
    return out


def version_at_least(version, floor):
    if floor is None:
        return True
    if version is None:
        return False
    return subprocess.run(("dpkg", "--compare-versions", version, "ge", floor)).returncode == 0


def shlibs_floors(program):
    """dpkg-shlibdeps' Depends for the program on this system: package -> minimum version."""
    with tempfile.TemporaryDirectory() as work:
        os.mkdir(os.path.join(work, "debian"))
        open(os.path.join(work, "debian", "control"), "w").close()
        out = run("dpkg-shlibdeps", "-O", "--warnings=0", os.path.abspath(program), cwd=work)
    field = out.strip().removeprefix("shlibs:Depends=")
    return {alts[0][0]: alts[0][1] for alts in clauses(field)}


def check(program, deb):
    faults = []
    sonames = needed(program)
    wanted = symbols(program, undefined=True)
    for soname in sonames:
        if soname in PENDING:
            names, user = PENDING[soname]
            lacking = ", ".join(r for r, n in zip(RELEASES, names) if n is None)
            print(f"libraries: NOT PORTABLE: {soname} is missing from {lacking}; needed by {user}")
        elif soname in REFUSED:
            faults.append(f"{soname} is not the same in every release ({REFUSED[soname]})")
        elif soname not in SONAMES:
            faults.append(f"{soname} is not in the soname table: add the package that ships it in "
                          f"{', '.join(RELEASES)}, if all three ship this very soname")
        path = library_path(soname)
        if path is None:
            faults.append(f"{soname} is not on this system")
        elif not wanted & symbols(path, undefined=False):
            faults.append(f"{soname} is linked but the program calls nothing in it")

    depends = clauses(run("dpkg-deb", "-f", deb, "Depends").strip())
    floors = shlibs_floors(program)
    accounted = set(RUN_TIME_DEPENDS)
    for soname in sonames:
        names = SONAMES.get(soname) or PENDING.get(soname, (None,))[0]
        if names is None:
            continue
        names = tuple(n for n in names if n is not None)
        accounted.update(names)
        floor = floors.get(names[0])
        fits = [c for c in depends if all(any(n == name and version_at_least(v, floor) for n, v in c)
                                          for name in set(names))]
        if not fits:
            wanted_clause = " | ".join(dict.fromkeys(f"{n} (>= {floor})" if floor else n for n in names))
            faults.append(f"Depends has no clause for {soname} that every release satisfies: {wanted_clause}")
    for clause in depends:
        for name, _ in clause:
            if name not in accounted:
                faults.append(f"Depends names {name}, which no linked library or run-time need accounts for")
    for name in RUN_TIME_DEPENDS:
        if not any(n == name for c in depends for n, _ in c):
            faults.append(f"Depends lacks {name}")
    return sonames, faults


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__.split("\n\n")[1])
    sonames, faults = check(sys.argv[1], sys.argv[2])
    for fault in faults:
        print(f"libraries: {fault}")
    if faults:
        return 1
    portable = [s for s in sonames if s not in PENDING]
    print(f"libraries: {len(portable)} sonames the same in {', '.join(RELEASES)}, all called: " + " ".join(portable))
    return 0


if __name__ == "__main__":
    sys.exit(main())
