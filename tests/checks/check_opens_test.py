#!/usr/bin/env python3
"""scripts/check-opens: a call that reaches a file by its name is named by file and line, however
it is spelt, and what reaches no file by its name is let through.

Each case is one source at src/reports/Caso.cpp of a tree of its own: the check must name exactly
the case's lines, and fail when it names any.
"""
import pathlib
import subprocess
import sys
import tempfile

repo = pathlib.Path(sys.argv[1]).resolve()
check = repo / "scripts" / "check-opens"

# (name, source, the lines the check must name in it; empty: none).
CASES = [
    ("a QSaveFile write", """
void f(const QString& ruta) {
    QSaveFile f(ruta);
    f.open(QIODevice::WriteOnly);
}
""", [3]),
    ("QFile::rename by path over two lines", """
bool f(const QString& a, const QString& b) {
    return QFile::rename(a,
                         b);
}
""", [3]),
    ("an open spread over lines without O_NOFOLLOW", """
int f(const char* p) {
    return ::open(p,
                  O_RDONLY | O_CLOEXEC);
}
""", [3]),
    ("a blocking open that refuses a link", """
int f(const char* p) { return ::open(p, O_RDONLY | O_NOFOLLOW | O_CLOEXEC); }
""", [2]),
    ("openat from the current folder", """
int f(const char* p) { return openat(AT_FDCWD, p, O_WRONLY | O_CREAT | O_TRUNC, 0600); }
""", [2]),
    ("names given to libraries and Qt", """
void f(const QString& ruta, const char* n) {
    QFile archivo(ruta);
    QTemporaryFile t;
    FILE* x = fopen(n, "r");
    std::ifstream in(n);
    QImage logo(ruta);
    QImageReader lector(ruta);
    lxw_workbook* w = workbook_new(n);
    QFile::copy(ruta, ruta + ".bak");
    ::chmod(n, 0600);
    QFile::setPermissions(ruta, QFile::ReadOwner);
    std::remove(n);
    ::unlink(n);
    QDir().mkpath(ruta);
    QDesktopServices::openUrl(QUrl::fromLocalFile(ruta));
}
""", list(range(3, 17))),
    ("what reaches no file by its name", """
// QSaveFile f(ruta); QFile::remove(ruta) in a comment
/* ::unlink(n); */
int f(int dir, const char* n, std::vector<int>& v, QFile& abierto, QByteArray& b) {
    const char* s = "QFile::rename(a, b)";
    QImage fondo(40, 20, QImage::Format_RGB32);
    QImage recurso(QStringLiteral(":/logo.png"));
    QImageReader lector(&abierto);
    v.erase(std::remove(v.begin(), v.end(), 3), v.end());
    b.truncate(2);
    ::chmod(QByteArray("/proc/self/fd/").append(QByteArray::number(dir)).constData(), 0600);
    QDesktopServices::openUrl(QUrl(QStringLiteral("https://example.org/")));
    ::unlinkat(dir, n, 0);
    ::open(n, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    ::open(n, O_PATH | O_NOFOLLOW);
    return openat(dir, n, O_RDONLY);
}
bool remove(const QString& key);
""", []),
]


def named(tree):
    """The (file, line) pairs the check names in `tree`, and whether it failed."""
    p = subprocess.run([sys.executable, str(check), str(tree)], capture_output=True, text=True)
    pairs = set()
    for line in p.stderr.splitlines():
        parts = line.strip().split(":")
        if len(parts) >= 3 and parts[1].isdigit():
            pairs.add((parts[0], int(parts[1])))
    return pairs, p.returncode != 0


failures = []
with tempfile.TemporaryDirectory() as tmp:
    tree = pathlib.Path(tmp)
    (tree / "src" / "reports").mkdir(parents=True)
    for name, source, lines in CASES:
        (tree / "src" / "reports" / "Caso.cpp").write_text(source, encoding="utf-8")
        found, failed = named(tree)
        got = sorted(line for f, line in found if f == "src/reports/Caso.cpp")
        if got != lines or failed != bool(lines) or len(found) != len(got):
            failures.append(f"{name}: named lines {got}, expected {lines}")

# A library's open by name in a file excepted for a folder of the process's own is let through only
# while that file stages in one: the same call handed the chosen name again is named.
WRITER = "src/platform/WorkbookWriter.cpp"
STAGED = """
bool save(const QString& path) {
    const PrivateFolder staging;
    lxw_workbook* wb = workbook_new(QFile::encodeName(staging.filePath("libro.xlsx")).constData());
    return publishStaged(staging.filePath("libro.xlsx"), path, nullptr);
}
"""
BY_NAME = """
bool save(const QString& path) {
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    return wb != nullptr;
}
"""
with tempfile.TemporaryDirectory() as tmp:
    tree = pathlib.Path(tmp)
    (tree / "src" / "platform").mkdir(parents=True)
    for name, source, lines in [("the writer staging in its own folder", STAGED, []),
                                ("the writer handed the chosen name", BY_NAME, [3])]:
        (tree / WRITER).write_text(source, encoding="utf-8")
        found, failed = named(tree)
        got = sorted(line for f, line in found if f == WRITER)
        if got != lines or failed != bool(lines):
            failures.append(f"{name}: named lines {got}, expected {lines}")

if failures:
    print("\n".join(failures), file=sys.stderr)
    sys.exit(1)
