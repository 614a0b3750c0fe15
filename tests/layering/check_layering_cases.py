#!/usr/bin/env python3
"""Runs the layering check on scratch trees, one include per case, and compares its verdict.

Usage: check_layering_cases.py SCRIPT [QT_INCLUDE_DIR ...]
"""
import pathlib
import subprocess
import sys
import tempfile

# (file that includes, the include line, breach expected)
CASES = [
    ('core/data/Unit.cpp', '#include "maintenance/Maintenance.h"', True),
    ('core/data/Unit.cpp', '#include "companions/Delatch/DelatchRun.h"', True),
    ('core/Unit.h', '#include "exchange/ImportRun.h"', True),
    ('core/Unit.h', '#include "plugins/common/FieldRec.h"', True),
    ('platform/db/Unit.cpp', '#include "core/AppGlobals.h"', True),
    ('core/Unit.cpp', '#include <QTreeView>', True),
    ('core/Unit.cpp', '#include <QScrollBar>', True),
    ('core/Unit.cpp', '#include <qscrollbar.h>', True),
    ('core/Unit.cpp', '#include <QPrintDialog>', True),
    ('core/Unit.cpp', '#include <QtWidgets/QLineEdit>', True),
    ('platform/report/Unit.cpp', '#include <QPrinter>', True),
    ('core/Unit.cpp', '#include "core/Other.h"', False),
    ('core/Unit.cpp', '#include "platform/db/Query.h"', False),
    ('core/Unit.cpp', '#include "Unit.moc"', False),
    ('core/Unit.cpp', '#include <QFont>', False),
    ('core/Unit.cpp', '#include <QAction>', False),
    ('core/Unit.cpp', '#include <QtGui/QPainter>', False),
    ('windows/Unit.cpp', '#include <QTreeView>', False),
]


def verdict(script, qt_dirs, file, line):
    with tempfile.TemporaryDirectory() as scratch:
        root = pathlib.Path(scratch)
        for folder in ('core', 'platform', 'windows', 'maintenance', 'companions', 'exchange', 'plugins', 'app'):
            (root / folder).mkdir()
        path = root / file
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(line + '\n')
        run = subprocess.run([sys.executable, script, str(root), *qt_dirs], capture_output=True, text=True)
        return run.returncode, run.stdout


def main():
    script, qt_dirs = sys.argv[1], sys.argv[2:]
    passed = failed = 0
    for file, line, breach in CASES:
        code, out = verdict(script, qt_dirs, file, line)
        if code == (1 if breach else 0):
            passed += 1
        else:
            failed += 1
            print(f'FAIL {file}: {line}: exit {code}, expected {1 if breach else 0}\n{out}')
    print(f'{passed} passed, {failed} failed')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
