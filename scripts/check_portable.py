#!/usr/bin/env python3
"""Checks that the product code builds on Windows: no POSIX-only header is included where a
Windows build would compile it.

A POSIX header may stand only in a branch that Windows never takes, such as the #else of
`#ifdef Q_OS_WIN` or inside `#if defined(Q_OS_UNIX)`. A branch whose condition this check
cannot decide counts as compiled on Windows.

usage: check_portable.py <src folder>
Exits 1 and names every offending line.
"""
import itertools
import pathlib
import re
import sys

# Headers of POSIX and of Unix systems that Windows compilers do not have (or have only in part).
POSIX_HEADERS = {
    "aio.h", "cpio.h", "dirent.h", "dlfcn.h", "execinfo.h", "fcntl.h", "fmtmsg.h", "fnmatch.h",
    "ftw.h", "glob.h", "grp.h", "iconv.h", "langinfo.h", "libgen.h", "monetary.h", "mqueue.h",
    "ndbm.h", "netdb.h", "nl_types.h", "poll.h", "pthread.h", "pwd.h", "regex.h", "sched.h",
    "search.h", "semaphore.h", "spawn.h", "strings.h", "stropts.h", "syslog.h", "tar.h",
    "termios.h", "ulimit.h", "unistd.h", "utime.h", "utmpx.h", "wordexp.h", "endian.h",
    "byteswap.h", "features.h", "mntent.h", "pty.h", "shadow.h", "ucontext.h", "err.h",
}
POSIX_FOLDERS = {"sys", "arpa", "net", "netinet", "linux"}

# What a Windows build defines (True) and does not (False); any other macro is undecided.
WINDOWS_MACROS = {
    "Q_OS_WIN": True, "Q_OS_WIN32": True, "Q_OS_WIN64": True, "_WIN32": True, "_WIN64": True,
    "WIN32": True, "_MSC_VER": True, "Q_CC_MSVC": True,
    "Q_OS_UNIX": False, "Q_OS_LINUX": False, "Q_OS_MACOS": False, "Q_OS_MAC": False,
    "Q_OS_DARWIN": False, "Q_OS_BSD4": False, "Q_OS_FREEBSD": False, "Q_OS_ANDROID": False,
    "__unix__": False, "__unix": False, "__linux__": False, "__APPLE__": False,
}

INCLUDE = re.compile(r'^\s*#\s*include\s*<([^>]+)>')
DIRECTIVE = re.compile(r'^\s*#\s*(if|ifdef|ifndef|elif|else|endif)\b(.*)$')
DEFINED = re.compile(r'defined\s*\(\s*(\w+)\s*\)|defined\s+(\w+)')


def is_posix_header(name: str) -> bool:
    parts = pathlib.PurePosixPath(name).parts
    return name in POSIX_HEADERS or (len(parts) > 1 and parts[0] in POSIX_FOLDERS)


def windows_value(condition: str):
    """True, False or None (undecided) for a #if condition on a Windows build."""
    condition = condition.split("//")[0].strip()
    unknown = []

    def name_for(macro):
        if macro in WINDOWS_MACROS:
            return "True" if WINDOWS_MACROS[macro] else "False"
        if macro not in unknown:
            unknown.append(macro)
        return f"u{unknown.index(macro)}"

    expression = DEFINED.sub(lambda m: " " + name_for(m.group(1) or m.group(2)) + " ", condition)
    expression = expression.replace("&&", " and ").replace("||", " or ")
    expression = re.sub(r"!(?!=)", " not ", expression)
    tokens = [{"0": "False", "1": "True"}.get(t, t) for t in re.findall(r"\w+|\S", expression)]
    if any(t not in ("True", "False", "and", "or", "not", "(", ")") and not re.fullmatch(r"u\d+", t)
           for t in tokens) or len(unknown) > 8:
        return None  # comparisons, values or other macros: not decided here
    results = set()
    for values in itertools.product((True, False), repeat=len(unknown)):
        scope = {f"u{i}": v for i, v in enumerate(values)}
        try:
            results.add(bool(eval(" ".join(tokens), {"__builtins__": {}}, scope)))
        except SyntaxError:
            return None
    return results.pop() if len(results) == 1 else None


def either(a, b):
    """Whether one of two branches is taken, from their True / False / None (undecided)."""
    if a is True or b is True:
        return True
    if a is False and b is False:
        return False
    return None


def check_file(path: pathlib.Path, rel: str) -> list:
    problems = []
    # One entry per open #if group: whether its current branch is taken on Windows, and whether
    # an earlier branch of the group is (True / False / None for undecided).
    stack = []
    for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
        directive = DIRECTIVE.match(line)
        if directive:
            kind, rest = directive.group(1), directive.group(2).strip()
            if kind in ("if", "ifdef", "ifndef"):
                if kind == "if":
                    value = windows_value(rest)
                else:
                    value = WINDOWS_MACROS.get(rest.split()[0]) if rest else None
                    if kind == "ifndef" and value is not None:
                        value = not value
                stack.append({"current": value, "earlier": value})
            elif kind in ("elif", "else") and stack:
                group = stack[-1]
                value = windows_value(rest) if kind == "elif" else True
                if group["earlier"] is True:
                    group["current"] = False
                elif group["earlier"] is False:
                    group["current"] = value
                else:
                    group["current"] = False if value is False else None
                group["earlier"] = either(group["earlier"], group["current"])
            elif kind == "endif" and stack:
                stack.pop()
            continue
        include = INCLUDE.match(line)
        if include and is_posix_header(include.group(1)):
            if all(group["current"] is not False for group in stack):
                problems.append(f"src/{rel}:{number}: includes the POSIX header <{include.group(1)}> "
                                "where a Windows build compiles it")
    return problems


def main() -> int:
    if len(sys.argv) != 2:
        print("usage: check_portable.py <src folder>", file=sys.stderr)
        return 2
    src = pathlib.Path(sys.argv[1])
    problems = []
    for path in sorted(src.rglob("*")):
        if path.is_file() and path.suffix in (".h", ".cpp", ".in"):
            problems += check_file(path, path.relative_to(src).as_posix())
    for problem in problems:
        print(problem)
    if problems:
        print("Use Qt's classes instead, or keep the POSIX code in a branch Windows never takes "
              "(#ifdef Q_OS_WIN ... #else ... #endif) beside its Windows counterpart.")
        return 1
    print(f"portable: no POSIX-only header is compiled on Windows in {src}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
